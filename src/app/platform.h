#pragma once
// The seam between the program and the machine: window messages in, key state in,
// frames out, a clock and sleeping. The SDL backend and the headless one implement it.

#include <array>
#include <cstdint>

struct DisplayFrame;

enum class MessageKind {
    KeyDown,           // scanCode: set-1 scan code
    KeyUp,
    Command,           // command: CMD_TOGGLE_FULLSCREEN or CMD_TOGGLE_DOUBLE
    Minimized,
    Maximized,
    Restored,
    Paint,
    Close,             // the window manager asks to close the window
    SysColorChange,
    Quit,              // param: exit status
    MouseMove,         // x, y: the pointer in window pixels
    MouseDown,         // button: MOUSE_LEFT or MOUSE_RIGHT; x, y as for MouseMove
    MouseUp,
    MouseWheel,        // param: steps, positive away from the user
};

inline constexpr int MOUSE_LEFT = 1;
inline constexpr int MOUSE_RIGHT = 3;

struct Message {
    MessageKind kind = MessageKind::Paint;
    int scanCode = 0;
    int command = 0;
    int param = 0;
    int x = 0;
    int y = 0;
    int button = 0;
};

inline constexpr int CMD_TOGGLE_FULLSCREEN = 40002;
inline constexpr int CMD_TOGGLE_DOUBLE = 40003;

class Platform {
public:
    virtual ~Platform() = default;

    // Clock: a counter with its frequency in ticks a second; frequency 0 means no counter.
    virtual uint64_t counterFrequency() = 0;
    virtual uint64_t counterNow() = 0;
    // Lets about `seconds` pass; the frame pacer calls it between its counter readings.
    virtual void waitFor(double seconds) = 0;
    virtual void sleepMs(int milliseconds) = 0;

    // Window and display. Result codes: 0 success, otherwise the codes of `init`.
    virtual int createWindow(const char* caption, int clientWidth, int clientHeight) = 0;
    // 0 on success, else a surface error code (18-24, 79-82). Windowed, the window shows the
    // picture `scale` times (1-4) in each direction; full screen ignores the scale.
    virtual int createSurfaces(bool windowed, int scale) = 0;
    virtual void releaseSurfaces() = 0;
    // Converts and shows the frame; non-zero when the copy to the screen failed.
    virtual int present(const DisplayFrame& frame, int scale) = 0;
    // The size of the window's inside, in the pixels pointer positions are given in.
    virtual void windowSize(int& width, int& height) = 0;
    virtual void restoreSurfaces() = 0;
    virtual void messageBox(const char* text, const char* caption) = 0;
    // Shows a new window caption (the file name and a mark for unsaved changes).
    virtual void setCaption(const char* caption) { (void)caption; }

    // Messages: take one without waiting (false when none), or wait for one.
    virtual bool pollMessage(Message& message) = 0;
    virtual void waitMessage(Message& message) = 0;

    // Keyboard device: 0 on success or the failing step 1-4.
    virtual int createKeyboard() = 0;
    // Fills the 256-byte state by DirectInput key codes (bit 7 = down); false when unreadable.
    virtual bool readKeyState(std::array<uint8_t, 256>& state) = 0;
    virtual void acquireKeyboard() = 0;
    virtual void unacquireKeyboard() = 0;
};
