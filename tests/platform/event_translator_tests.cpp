/*
 * Drives an EventTranslator with hand-built SDL events and checks the Message each one yields,
 * using describe to turn messages into short strings so expectations read as text. Key events
 * carry set-one scan codes. Shift or Alt with Enter becomes a window command, after which the
 * translator swallows that Enter's repeats and release, so those steps must run in order on one
 * translator. Window events map to window messages, while focus changes only update focused(). The
 * last test feeds translated messages into a Vdp2dApp on a HeadlessPlatform to check typed
 * characters and the double-size command end to end.
 */
#include "platform/event_translator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/headless_platform.h"
#include "app/vdp2d_app.h"

namespace {

// Builds a key event from value-initialised storage, so every field not set here, the window ID
// and key sym included, is zero; state follows type, pressed only for SDL_KEYDOWN, and repeat is
// stored as 0 or 1.
SDL_Event keyEvent(Uint32 type, SDL_Scancode scancode, Uint16 modifiers = KMOD_NONE, bool repeat = false) {
    SDL_Event event{};
    event.type = type;
    event.key.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = modifiers;
    return event;
}

// Builds a window event of the given sub-kind; everything else, the window ID included, is zero.
SDL_Event windowEvent(Uint8 kind) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = kind;
    return event;
}

// "kind:value" for a translated event, "-" when it gives no message.
std::string describe(EventTranslator& translator, const SDL_Event& event) {
    // translate returns false for events that give no message, and message is read only after it
    // returns true.
    Message message;
    if (!translator.translate(event, message)) return "-";
    switch (message.kind) {
    case MessageKind::KeyDown:
        return "down:" + std::to_string(message.scanCode);
    case MessageKind::KeyUp:
        return "up:" + std::to_string(message.scanCode);
    case MessageKind::Command:
        return "command:" + std::to_string(message.command);
    case MessageKind::Minimized:
        return "minimized";
    case MessageKind::Maximized:
        return "maximized";
    case MessageKind::Restored:
        return "restored";
    case MessageKind::Paint:
        return "paint";
    case MessageKind::Close:
        return "close";
    case MessageKind::SysColorChange:
        return "syscolorchange";
    case MessageKind::Quit:
        return "quit";
    case MessageKind::MouseMove:
        return "move:" + std::to_string(message.x) + "," + std::to_string(message.y);
    case MessageKind::MouseDown:
        return "press:" + std::to_string(message.button) + "@" + std::to_string(message.x) + "," + std::to_string(message.y);
    case MessageKind::MouseUp:
        return "release:" + std::to_string(message.button) + "@" + std::to_string(message.x) + "," + std::to_string(message.y);
    case MessageKind::MouseWheel:
        return "wheel:" + std::to_string(message.param);
    }
    // Reached only for a kind no case names, so such a kind shows up as a mismatch rather than an
    // empty string.
    return "?";
}

// SDL_SCANCODE_A becomes set-one 30, Up 72 and Return 28. A repeated key-down passes on as another
// down, unlike the repeated Enter of a window command in the next test.
TEST(EventTranslator, KeyEventsCarrySetOneScanCodesAndRepeat) {
    EventTranslator translator;
    EXPECT_EQ(describe(translator, keyEvent(SDL_KEYDOWN, SDL_SCANCODE_A)), "down:30");
    EXPECT_EQ(describe(translator, keyEvent(SDL_KEYDOWN, SDL_SCANCODE_A, KMOD_NONE, true)), "down:30");
    EXPECT_EQ(describe(translator, keyEvent(SDL_KEYUP, SDL_SCANCODE_A)), "up:30");
    EXPECT_EQ(describe(translator, keyEvent(SDL_KEYDOWN, SDL_SCANCODE_UP)), "down:72");
    EXPECT_EQ(describe(translator, keyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN)), "down:28");
    EXPECT_EQ(describe(translator, keyEvent(SDL_KEYUP, SDL_SCANCODE_RETURN)), "up:28");
    // Keys with no scan code still arrive, as code 0, like any key message.
    EXPECT_EQ(describe(translator, keyEvent(SDL_KEYDOWN, SDL_SCANCODE_AUDIOPLAY)), "down:0");
}

TEST(EventTranslator, AltEnterAndShiftEnterBecomeWindowCommandsInsteadOfKeys) {
    struct Step {
        SDL_Event event;
        const char* expected;
    };
    // The command strings are built before the steps, so the c_str pointers stored in each Step
    // stay valid for the whole loop.
    const std::string fullScreen = "command:" + std::to_string(CMD_TOGGLE_FULLSCREEN);
    const std::string doubleSize = "command:" + std::to_string(CMD_TOGGLE_DOUBLE);
    // Order matters: the Shift+Enter at step 1 makes the translator swallow that Enter's repeats
    // and its release (steps 2 to 4), even after Shift is let go. Shift's own down and up (steps 0
    // and 5) still pass through as keys, and only then does a plain Enter at step 6 arrive as
    // down:28.
    const std::vector<Step> steps = {
        {keyEvent(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT), "down:42"},
        {keyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LSHIFT), doubleSize.c_str()},
        {keyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LSHIFT, true), "-"},  // held: toggles once
        {keyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_NONE, true), "-"},    // shift let go first
        {keyEvent(SDL_KEYUP, SDL_SCANCODE_RETURN), "-"},
        {keyEvent(SDL_KEYUP, SDL_SCANCODE_LSHIFT), "up:42"},
        {keyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN), "down:28"},               // a plain Enter again
        {keyEvent(SDL_KEYUP, SDL_SCANCODE_RETURN), "up:28"},
        {keyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT), fullScreen.c_str()},
        {keyEvent(SDL_KEYUP, SDL_SCANCODE_RETURN, KMOD_LALT), "-"},
        {keyEvent(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER, KMOD_RALT), fullScreen.c_str()},
        {keyEvent(SDL_KEYUP, SDL_SCANCODE_KP_ENTER), "-"},
        {keyEvent(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER, KMOD_RSHIFT), doubleSize.c_str()},
        {keyEvent(SDL_KEYUP, SDL_SCANCODE_KP_ENTER), "-"},
        // Other modifier mixes are no window command: the Enter goes on as a key.
        {keyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT | KMOD_LSHIFT), "down:28"},
        {keyEvent(SDL_KEYUP, SDL_SCANCODE_RETURN), "up:28"},
        {keyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LCTRL | KMOD_LALT), "down:28"},
        {keyEvent(SDL_KEYUP, SDL_SCANCODE_RETURN), "up:28"},
        // Caps Lock and Num Lock do not count as modifiers.
        {keyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LSHIFT | KMOD_CAPS | KMOD_NUM), doubleSize.c_str()},
        {keyEvent(SDL_KEYUP, SDL_SCANCODE_RETURN), "-"},
        // Shift with another key is an ordinary key.
        {keyEvent(SDL_KEYDOWN, SDL_SCANCODE_2, KMOD_LSHIFT), "down:3"},
    };
    // One translator runs all steps, since the swallowed-Enter state carries from one step to the
    // next.
    EventTranslator translator;
    for (size_t i = 0; i < steps.size(); ++i) {
        // The step index in the failure message points at the first step whose state went wrong.
        EXPECT_EQ(describe(translator, steps[i].event), steps[i].expected) << "step " << i;
    }
}

// Minimise, maximise, restore, expose and close each give a message. Moves and focus changes give
// none, but focus changes flip focused(), which starts true.
TEST(EventTranslator, WindowEventsBecomeWindowMessagesAndTrackFocus) {
    EventTranslator translator;
    EXPECT_TRUE(translator.focused());
    EXPECT_EQ(describe(translator, windowEvent(SDL_WINDOWEVENT_MINIMIZED)), "minimized");
    EXPECT_EQ(describe(translator, windowEvent(SDL_WINDOWEVENT_MAXIMIZED)), "maximized");
    EXPECT_EQ(describe(translator, windowEvent(SDL_WINDOWEVENT_RESTORED)), "restored");
    EXPECT_EQ(describe(translator, windowEvent(SDL_WINDOWEVENT_EXPOSED)), "paint");
    EXPECT_EQ(describe(translator, windowEvent(SDL_WINDOWEVENT_CLOSE)), "close");
    EXPECT_EQ(describe(translator, windowEvent(SDL_WINDOWEVENT_MOVED)), "-");
    EXPECT_EQ(describe(translator, windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)), "-");
    EXPECT_FALSE(translator.focused());
    EXPECT_EQ(describe(translator, windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)), "-");
    EXPECT_TRUE(translator.focused());

    // SDL_QUIT maps to the same close message as the window's close event, and a render device
    // reset arrives as syscolorchange; an unhandled type such as joystick motion gives nothing.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_EQ(describe(translator, quit), "close");
    SDL_Event reset{};
    reset.type = SDL_RENDER_DEVICE_RESET;
    EXPECT_EQ(describe(translator, reset), "syscolorchange");
    SDL_Event joystick{};
    joystick.type = SDL_JOYAXISMOTION;
    EXPECT_EQ(describe(translator, joystick), "-");
}

// Motion keeps window pixel coordinates unscaled: 641,17 comes out as 641,17.
TEST(EventTranslator, MouseEventsKeepWindowPixelsAndOnlyLeftAndRightButtons) {
    EventTranslator translator;
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 641;
    motion.motion.y = 17;
    EXPECT_EQ(describe(translator, motion), "move:641,17");
    const struct {
        Uint32 type;
        Uint8 button;
        const char* wanted;
    } buttons[] = {
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, "press:1@5,6"},  {SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, "release:1@5,6"},
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, "press:3@5,6"}, {SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, "release:3@5,6"},
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, "-"},          {SDL_MOUSEBUTTONUP, SDL_BUTTON_X1, "-"},
    };
    // Left and right buttons keep SDL's numbers 1 and 3 and the press position; middle and X1 give
    // no message, whether pressed or released.
    for (const auto& b : buttons) {
        SDL_Event event{};
        event.type = b.type;
        event.button.button = b.button;
        event.button.x = 5;
        event.button.y = 6;
        EXPECT_EQ(describe(translator, event), b.wanted);
    }
    const struct {
        Sint32 y;
        Uint32 direction;
        const char* wanted;
    } wheels[] = {{1, SDL_MOUSEWHEEL_NORMAL, "wheel:1"},
                  {-2, SDL_MOUSEWHEEL_NORMAL, "wheel:-2"},
                  {1, SDL_MOUSEWHEEL_FLIPPED, "wheel:-1"},
                  {0, SDL_MOUSEWHEEL_NORMAL, "-"}};
    // The wheel value is y, negated when direction is SDL_MOUSEWHEEL_FLIPPED, so y 1 flipped gives
    // -1; a y of 0 gives no message at all.
    for (const auto& w : wheels) {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.y = w.y;
        event.wheel.direction = w.direction;
        EXPECT_EQ(describe(translator, event), w.wanted);
    }
}

// Translated events through the framework's message handling: typed characters reach the
// character callback with Shift applied, and shift+enter resizes without typing anything.
TEST(EventTranslator, FrameworkTypesCharactersAndTakesShiftEnterAsCommand) {
    // HeadlessPlatform lets the app initialise without a display; init must return 0 before any
    // message is handled.
    HeadlessPlatform platform;
    Vdp2dApp app(platform);
    ASSERT_EQ(app.init(), 0);
    std::vector<int> typed;
    // Records every character the app types, in order.
    app.characterCallback = [&typed](int code) { typed.push_back(code); };

    EventTranslator translator;
    const SDL_Event events[] = {
        keyEvent(SDL_KEYDOWN, SDL_SCANCODE_A),
        keyEvent(SDL_KEYDOWN, SDL_SCANCODE_A, KMOD_NONE, true),
        keyEvent(SDL_KEYUP, SDL_SCANCODE_A),
        keyEvent(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT),
        keyEvent(SDL_KEYDOWN, SDL_SCANCODE_A, KMOD_LSHIFT),
        keyEvent(SDL_KEYUP, SDL_SCANCODE_A, KMOD_LSHIFT),
        keyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LSHIFT),
        keyEvent(SDL_KEYUP, SDL_SCANCODE_RETURN, KMOD_LSHIFT),
        keyEvent(SDL_KEYUP, SDL_SCANCODE_LSHIFT),
        keyEvent(SDL_KEYDOWN, SDL_SCANCODE_GRAVE),
        keyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN),
    };
    // Only events that translate reach the app, as in a real message loop.
    for (const SDL_Event& event : events) {
        Message message;
        if (translator.translate(event, message)) app.handleMessage(message);
    }
    // Trace: A down types 'a', its repeat types 'a' again and its release types nothing; Left
    // Shift down types 134; A with Shift types 'A'; Shift+Enter is taken as the double-size
    // command and types nothing; grave types 254; a plain Enter types 13.
    EXPECT_EQ(typed, (std::vector<int>{'a', 'a', 134, 'A', 254, 13}));
    // The double-size command took effect: scale 2 and a 640 x 480 buffer.
    EXPECT_EQ(app.windowScale, 2);
    EXPECT_EQ(app.bufferWidth, 640);
    EXPECT_EQ(app.bufferHeight, 480);
}

}  // namespace
