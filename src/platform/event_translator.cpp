/*
 * Maps one SDL event to at most one Message and returns false when the event gives none. Enter
 * with Alt or Shift alone becomes a window command. commandKeys_ records which Enter key did so,
 * which lets translate drop that key's repeats and release. Other keys pass on as set-1 codes.
 * Focus events only update focused_.
 */
#include "platform/event_translator.h"

#include "platform/key_mapping.h"

namespace {

bool isEnter(SDL_Scancode scancode) { return scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER; }

// The window command for Enter with exactly Alt or exactly Shift held; 0 otherwise.
int enterCommand(Uint16 modifiers) {
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    const bool alt = (modifiers & KMOD_ALT) != 0;
    const bool gui = (modifiers & KMOD_GUI) != 0;
    // Ctrl or GUI in any mix cancels, and so does Alt together with Shift. Ctrl+Alt+Enter and
    // Alt+Shift+Enter both give 0 and reach the program as a plain Enter KeyDown.
    if (ctrl || gui) return 0;
    if (alt && !shift) return CMD_TOGGLE_FULLSCREEN;
    if (shift && !alt) return CMD_TOGGLE_DOUBLE;
    return 0;
}

}  // namespace

bool EventTranslator::translate(const SDL_Event& event, Message& message) {
    switch (event.type) {
    case SDL_KEYDOWN: {
        const SDL_Scancode scancode = event.key.keysym.scancode;
        // Rejects codes that would index outside commandKeys_.
        if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return false;
        if (isEnter(scancode)) {
            // A held combination toggles once, not at the key-repeat rate.
            if (event.key.repeat != 0 && commandKeys_.test(scancode)) return false;
            // A repeat never starts a command. A repeat of an Enter that was not a command gets 0,
            // clears its flag below and passes as a key.
            const int command = event.key.repeat != 0 ? 0 : enterCommand(event.key.keysym.mod);
            if (command != 0) {
                commandKeys_.set(scancode);
                message = Message{MessageKind::Command, 0, command, 0};
                return true;
            }
            // Clears any flag left from an earlier press so that this press's release is passed
            // on.
            commandKeys_.reset(scancode);
        }
        // Repeated presses pass through: they give typed characters their auto-repeat.
        message = Message{MessageKind::KeyDown, setOneScanCode(scancode), 0, 0};
        return true;
    }
    case SDL_KEYUP: {
        const SDL_Scancode scancode = event.key.keysym.scancode;
        if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return false;
        // Drops the release of an Enter whose press became a command, so the program never sees a
        // KeyUp without its KeyDown.
        if (commandKeys_.test(scancode)) {
            commandKeys_.reset(scancode);
            return false;
        }
        message = Message{MessageKind::KeyUp, setOneScanCode(scancode), 0, 0};
        return true;
    }
    // Every inner case returns, so control never falls through into the mouse cases.
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
            message = Message{MessageKind::Minimized, 0, 0, 0};
            return true;
        case SDL_WINDOWEVENT_MAXIMIZED:
            message = Message{MessageKind::Maximized, 0, 0, 0};
            return true;
        case SDL_WINDOWEVENT_RESTORED:
            message = Message{MessageKind::Restored, 0, 0, 0};
            return true;
        case SDL_WINDOWEVENT_EXPOSED:
            message = Message{MessageKind::Paint, 0, 0, 0};
            return true;
        case SDL_WINDOWEVENT_CLOSE:
            message = Message{MessageKind::Close, 0, 0, 0};
            return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            focused_ = true;
            return false;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            focused_ = false;
            return false;
        default:
            return false;
        }
    case SDL_MOUSEMOTION:
        message = Message{MessageKind::MouseMove, 0, 0, 0, event.motion.x, event.motion.y, 0};
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // Only the left and right buttons edit; the others are left to the window system.
        const int button = event.button.button == SDL_BUTTON_LEFT    ? MOUSE_LEFT
                           : event.button.button == SDL_BUTTON_RIGHT ? MOUSE_RIGHT
                                                                     : 0;
        if (button == 0) return false;
        const MessageKind kind = event.type == SDL_MOUSEBUTTONDOWN ? MessageKind::MouseDown : MessageKind::MouseUp;
        message = Message{kind, 0, 0, 0, event.button.x, event.button.y, button};
        return true;
    }
    case SDL_MOUSEWHEEL: {
        // A flipped device reports y inverted, so the sign is turned back and steps has the same
        // meaning under either setting. A zero sideways-only scroll gives no message.
        const int steps = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        if (steps == 0) return false;
        message = Message{MessageKind::MouseWheel, 0, 0, steps};
        return true;
    }
    case SDL_QUIT:
        // A quit request becomes the same Close message as the window's close button, leaving the
        // answer to the program.
        message = Message{MessageKind::Close, 0, 0, 0};
        return true;
    case SDL_RENDER_DEVICE_RESET:
        // The display dropped everything it held: the surfaces are made again, as after a
        // change of the system colours.
        message = Message{MessageKind::SysColorChange, 0, 0, 0};
        return true;
    default:
        return false;
    }
}
