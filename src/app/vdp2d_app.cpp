/*
 * Runs the framework's message and frame loop over a Platform. run hands each queued message to
 * handleMessage, and when the queue is empty and surfaces are ready it runs a frame: update, then
 * a paced present. Surfaces are remade through createSurfaces whenever the scale or full-screen
 * state changes, and that call sets ready and the buffer size. Key messages feed the typing path,
 * mouse messages are turned into picture pixels and gathered until endMouseFrame, and a posted
 * quit ends run once the queue is empty.
 */
#include "app/vdp2d_app.h"

#include <cstdlib>

#include "app/picture_layout.h"

// The third callback shows a message box and ends the process with std::exit; the timer decides
// when to call it.
Vdp2dApp::Vdp2dApp(Platform& platform)
    : platform_(platform),
      timer_([&platform] { return platform.counterNow(); }, [&platform] { return platform.counterFrequency(); },
             [&platform] {
                 platform.messageBox("No QueryPerformanceFrequency support!\r\nThis demo will not work.", "FATAL ERROR");
                 std::exit(555);
             }) {}

Vdp2dApp::~Vdp2dApp() = default;

int Vdp2dApp::update() { return 0; }

int Vdp2dApp::createSurfaces() {
    const int result = platform_.createSurfaces(windowed, windowScale);
    if (result == 0) {
        ready = true;
        paused = false;
        // Windowed, the buffer is the picture times the scale, so 320 x 240 at scale 3 gives 960 x
        // 720; full screen keeps the picture's own size.
        bufferWidth = windowed ? screenWidth * windowScale : screenWidth;
        bufferHeight = windowed ? screenHeight * windowScale : screenHeight;
    }
    return result;
}

bool Vdp2dApp::setWindowScale(int scale) {
    // Full-screen or out-of-range requests change nothing, and asking for the current scale
    // returns true without remaking the surfaces.
    if (!windowed || scale < MIN_WINDOW_SCALE || scale > MAX_WINDOW_SCALE) return false;
    if (scale == windowScale) return true;
    windowScale = scale;
    platform_.releaseSurfaces();
    createSurfaces();
    return true;
}

void Vdp2dApp::mouseMessage(const Message& message) {
    if (message.kind == MessageKind::MouseWheel) {
        // Wheel steps add up until endMouseFrame clears them, so several wheel messages in one
        // frame all count.
        mouse.wheel += message.param;
        return;
    }
    int width = 0;
    int height = 0;
    platform_.windowSize(width, height);
    // Full screen uses the centred whole-factor rectangle; windowed, the whole window, so the
    // position is divided by the scale.
    const PicturePoint at = windowToPicture(message.x, message.y, pictureRect(width, height, !windowed));
    mouse.x = at.x;
    mouse.y = at.y;
    if (message.kind == MessageKind::MouseMove) return;
    // Any button other than MOUSE_RIGHT is taken as the left one.
    MouseButton& button = message.button == MOUSE_RIGHT ? mouse.right : mouse.left;
    if (message.kind == MessageKind::MouseDown) {
        button.down = true;
        // pressed and released stay set until endMouseFrame, so a press and a release within one
        // frame are both seen.
        button.pressed = true;
        button.pressX = at.x;
        button.pressY = at.y;
    } else {
        button.down = false;
        button.released = true;
    }
}

void Vdp2dApp::endMouseFrame() {
    for (MouseButton* button : {&mouse.left, &mouse.right}) {
        button->pressed = false;
        button->released = false;
    }
    mouse.wheel = 0;
}

int Vdp2dApp::init() {
    displayFrame_ = std::make_unique<DisplayFrame>();
    if (displayFrame_->image.empty()) return 10;
    if (platform_.createWindow(caption.c_str(), screenWidth, screenHeight) != 0) return 10;
    // The timer starts before the keyboard and surfaces exist, so the pacer's first readings count
    // from here.
    timer_(TimerStart);
    if (platform_.createKeyboard() != 0) {
        platform_.messageBox("Error when creating DirectInput 8.", "DirectX 8 error!");
        return 37;
    }
    keyboardCreated = true;
    if (createSurfaces() != 0) return 35;
    return 0;
}

int Vdp2dApp::handleMessage(const Message& message) {
    switch (message.kind) {
    case MessageKind::KeyDown:
        onKeyMessage(scanCodeToChar(message.scanCode), true);
        return 0;
    case MessageKind::KeyUp:
        onKeyMessage(scanCodeToChar(message.scanCode), false);
        return 0;
    case MessageKind::Command:
        if (message.command == CMD_TOGGLE_FULLSCREEN) {
            if (fullScreenFailed) return 0;
            windowed = !windowed;
            platform_.releaseSurfaces();
            // On failure the previous mode is restored and fullScreenFailed makes every later
            // toggle a no-op.
            if (createSurfaces() != 0) {
                windowed = !windowed;
                platform_.releaseSurfaces();
                createSurfaces();
                platform_.messageBox("Failed to go into full screen mode.", "Error");
                fullScreenFailed = true;
            }
        } else if (message.command == CMD_TOGGLE_DOUBLE && windowed) {
            // Any larger scale also goes back to 1x, as from 2x.
            windowScale = windowScale == 1 ? 2 : 1;
            platform_.releaseSurfaces();
            createSurfaces();
        }
        return 0;
    case MessageKind::MouseMove:
    case MessageKind::MouseDown:
    case MessageKind::MouseUp:
    case MessageKind::MouseWheel:
        mouseMessage(message);
        return 0;
    case MessageKind::Minimized:
        paused = true;
        minimized = true;
        maximized = false;
        platform_.unacquireKeyboard();
        return 0;
    case MessageKind::Maximized:
        // Only a window coming back from minimized resumes and reacquires the keyboard; maximizing
        // a visible one changes only the flags.
        if (minimized) {
            paused = false;
            platform_.acquireKeyboard();
        }
        minimized = false;
        maximized = true;
        return 0;
    case MessageKind::Restored:
        // Restored after maximized only clears that flag; after minimized it resumes as Maximized
        // does.
        if (maximized) {
            maximized = false;
        } else if (minimized) {
            paused = false;
            platform_.acquireKeyboard();
            minimized = false;
        }
        return 0;
    case MessageKind::Paint:
        if (ready) present();
        return 0;
    case MessageKind::SysColorChange:
        platform_.releaseSurfaces();
        createSurfaces();
        return 0;
    case MessageKind::Close:
        // The close request becomes a quit with status 0, which run returns once the queue is
        // empty.
        postQuitMessage(0);
        return 0;
    case MessageKind::Quit:
        return 0;
    }
    return 0;
}

void Vdp2dApp::postQuitMessage(int param) {
    // Only the first posted parameter is kept; later calls are ignored.
    if (quitPosted_) return;
    quitPosted_ = true;
    quitParam_ = param;
}

int Vdp2dApp::run() {
    if (quitPosted_) return quitParam_;
    for (;;) {
        Message message;
        bool taken;
        // Until surfaces exist the loop blocks in waitMessage and never runs a frame.
        if (ready) {
            taken = platform_.pollMessage(message);
        } else {
            platform_.waitMessage(message);
            taken = true;
        }
        if (taken) {
            if (message.kind == MessageKind::Quit) return message.param;
            handleMessage(message);
        } else {
            // The quit message is taken once the queue holds nothing else.
            if (quitPosted_) return quitParam_;
            // While paused, each empty poll sleeps 100 ms, and a frame still runs when surfaces
            // are ready.
            if (paused) platform_.sleepMs(100);
            if (ready) runFrame();
        }
    }
}

void Vdp2dApp::runFrame() {
    update();
    present();
}

int Vdp2dApp::present() {
    if (!ready || !displayFrame_) return 0;
    const int scale = windowScale;
    if (!windowed) windowScale = 1;  // a larger window is a windowed feature: full screen leaves it
    // Wait before the copy, so that two presents are always at least 1/60 s apart; a late
    // frame is shown at once and not made up for later.
    for (;;) {
        // Times are in sixtieths of a second: with lastPresent_ at 10.0 and now_ at 10.4, it waits
        // 0.6/60 s, about 10 ms, then measures again.
        now_ = timer_(TimerSinceMark) * 60.0;
        if (now_ - lastPresent_ >= 1.0) break;
        platform_.waitFor((1.0 - (now_ - lastPresent_)) / 60.0);
    }
    lastPresent_ = now_;
    // Windowed uses the scale saved before full screen reset it; a failed copy restores the
    // surfaces.
    if (platform_.present(*displayFrame_, windowed ? scale : 1) != 0) platform_.restoreSurfaces();
    return 0;
}

void Vdp2dApp::pollKeyboard() {
    if (!keyboardCreated) return;
    // The state is cleared before reading so no stale bit survives; if the read fails, every key
    // reads as up and the keyboard is reacquired for the next frame.
    keyState.fill(0);
    if (!platform_.readKeyState(keyState)) {
        keyState.fill(0);
        platform_.acquireKeyboard();
    }
}

void Vdp2dApp::endKeyboardFrame() {
    // keyPhase compares this copy with the next frame's state to tell new presses from held keys.
    if (keyboardCreated) previousKeyState = keyState;
}

void Vdp2dApp::onKeyMessage(int code, bool down) {
    // Shift is tracked from key messages, not from keyState; only key-downs reach the callback,
    // shifted through shiftChar while Shift is held.
    if (code == CHAR_SHIFT) shiftDown = down;
    if (!down) return;
    if (shiftDown) code = shiftChar(static_cast<uint8_t>(code));
    if (characterCallback) characterCallback(code);
}
