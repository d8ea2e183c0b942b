#pragma once
// A platform with no window: messages and key states are scripted, presented frames are
// counted, and time is a counter that only moves when the program waits (or, with
// realTime, follows the steady clock). Used by the tests and by runs without a display.

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "app/platform.h"

class HeadlessPlatform : public Platform {
public:
    static constexpr uint64_t FREQUENCY = 1'000'000;  // ticks a second (microseconds)

    explicit HeadlessPlatform(bool realTime = false);

    uint64_t counterFrequency() override { return frequency; }
    uint64_t counterNow() override;
    void waitFor(double seconds) override;
    void sleepMs(int milliseconds) override;

    int createWindow(const char*, int, int) override { return windowResult; }
    int createSurfaces(bool windowed, int scale) override;
    void releaseSurfaces() override {}
    int present(const DisplayFrame& frame, int scale) override;
    // Windowed: 320 x 240 times the scale; full screen: displayWidth x displayHeight.
    void windowSize(int& width, int& height) override;
    void restoreSurfaces() override { ++restores; }
    void messageBox(const char* text, const char* caption) override;
    void setCaption(const char* text) override { caption = text; }

    bool pollMessage(Message& message) override;
    void waitMessage(Message& message) override;

    int createKeyboard() override { return keyboardResult; }
    bool readKeyState(std::array<uint8_t, 256>& state) override;
    void acquireKeyboard() override { ++acquires; }
    void unacquireKeyboard() override {}

    // Script helpers.
    void queueMessage(const Message& message) { messages.push_back(message); }
    void setKeyDown(int code, bool down) { keys[static_cast<size_t>(code)] = down ? 0x80 : 0; }
    void advance(double seconds);

    bool realTime;
    uint64_t frequency = FREQUENCY;
    uint64_t fakeNow = 0;
    std::deque<Message> messages;
    std::array<uint8_t, 256> keys{};
    bool keyboardReadable = true;
    int windowResult = 0;
    int keyboardResult = 0;
    int surfacesResult = 0;
    int fullScreenResult = 0;  // surface result when asked for full screen
    int displayWidth = 1920;   // the display a full-screen window covers
    int displayHeight = 1080;
    bool windowed = true;      // as the last successful createSurfaces made it
    int scale = 1;
    int presentResult = 0;
    int presents = 0;
    int restores = 0;
    int acquires = 0;
    std::vector<uint64_t> presentTimes;  // counter value at each present
    std::vector<std::pair<std::string, std::string>> messageBoxes;
    std::string caption;  // the last caption set after the window was made
};
