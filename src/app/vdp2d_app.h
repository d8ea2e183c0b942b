#pragma once
// The framework object: window, display, keyboard, frame timer and the message/frame loop.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "app/frame_timer.h"
#include "app/keyboard.h"
#include "app/platform.h"
#include "video/display_frame.h"

class Vdp2dApp {
public:
    explicit Vdp2dApp(Platform& platform);
    Vdp2dApp(const Vdp2dApp&) = delete;
    Vdp2dApp& operator=(const Vdp2dApp&) = delete;

    // Virtual operations, in slot order.
    virtual int update();
    virtual int handleMessage(const Message& message);
    // Start-up: 0, or 10 (frame or window), 20 (display), 35 (surfaces), 37 (keyboard).
    virtual int init();
    // The message and frame loop; returns the quit message's parameter.
    virtual int run();
    virtual ~Vdp2dApp();

    // One frame as the loop runs it: update, then present (with pacing).
    void runFrame();
    // Presents the display frame and waits until 1/60 s has passed since the last present.
    int present();
    // Asks the loop to end after the current frame.
    void postQuitMessage(int param);
    bool quitPosted() const { return quitPosted_; }

    // Keyboard: poll this frame's state, compare with the previous one, copy at frame end.
    void pollKeyboard();
    void endKeyboardFrame();
    KeyPhase keyPhase(int code) const { return ::keyPhase(keyState, previousKeyState, code); }
    // The typing path: one key message with its character code.
    void onKeyMessage(int code, bool down);
    // Mouse: button changes and wheel steps since the last frame, the pointer in picture pixels.
    void endMouseFrame();
    // Sets the windowed scale (1-4) and remakes the window at that size; false in full screen
    // or when the scale is out of range.
    bool setWindowScale(int scale);

    DisplayFrame* displayFrame() { return displayFrame_.get(); }
    Platform& platform() { return platform_; }
    FrameTimer& timer() { return timer_; }
    double runTime() { return timer_(TimerRunTime); }

    bool windowed = true;
    int windowScale = 1;  // the window shows the picture 1-4 times (shift+enter: 1 and 2)
    bool ready = false;
    bool paused = true;
    bool minimized = false;
    bool maximized = false;
    bool fullScreenFailed = false;
    bool keyboardCreated = false;
    KeyState keyState{};
    KeyState previousKeyState{};
    std::string caption = "REV_2u";
    int32_t screenWidth = 320;
    int32_t screenHeight = 240;
    int32_t bufferWidth = 320;
    int32_t bufferHeight = 240;
    bool shiftDown = false;
    std::function<void(int)> characterCallback;

    // What the mouse did, in picture pixels (the window's scale and the full-screen border
    // taken off). Pressed and released count every change since the last frame.
    struct MouseButton {
        bool down = false;
        bool pressed = false;
        bool released = false;
        int32_t pressX = 0;  // where the last press happened
        int32_t pressY = 0;
    };
    struct MouseState {
        int32_t x = 0;
        int32_t y = 0;
        MouseButton left;
        MouseButton right;
        int wheel = 0;  // steps, positive away from the user
    };
    MouseState mouse;

protected:
    Platform& platform_;
    FrameTimer timer_;
    std::unique_ptr<DisplayFrame> displayFrame_;
    // Frame pacer, in sixtieths of a second since the timer started.
    double now_ = 0.0;
    double lastPresent_ = 0.0;
    bool quitPosted_ = false;
    int quitParam_ = 0;

private:
    int createSurfaces();
    void mouseMessage(const Message& message);
};
