/*
 * Implements the scripted platform. The clock is either the steady clock in microseconds or
 * fakeNow, which moves only through advance and waits. Each present records the counter value so
 * frame timing can be checked. Window, surface and keyboard results come from settable fields, and
 * messages come from a queue that, once empty, makes waitMessage report quit.
 */
#include "app/headless_platform.h"

#include <chrono>
#include <thread>

namespace {
uint64_t steadyMicroseconds() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}
}  // namespace

HeadlessPlatform::HeadlessPlatform(bool realTimeClock) : realTime(realTimeClock) {}

uint64_t HeadlessPlatform::counterNow() { return realTime ? steadyMicroseconds() : fakeNow; }

void HeadlessPlatform::advance(double seconds) {
    // Rounds to the nearest tick: 1/60 s at 1000000 ticks a second adds 16667, while zero or
    // negative spans add nothing.
    if (seconds > 0) fakeNow += static_cast<uint64_t>(seconds * static_cast<double>(frequency) + 0.5);
}

void HeadlessPlatform::waitFor(double seconds) {
    if (realTime) {
        if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    } else {
        // Never let a wait stall the fake clock: move it at least one tick.
        advance(seconds);
        if (seconds <= 0) ++fakeNow;
    }
}

void HeadlessPlatform::sleepMs(int milliseconds) { waitFor(milliseconds / 1000.0); }

int HeadlessPlatform::createSurfaces(bool windowedNow, int scaleNow) {
    // A failed creation leaves windowed and scale as they were, so windowSize keeps reporting the
    // last mode that worked.
    const int result = windowedNow ? surfacesResult : fullScreenResult;
    if (result == 0) {
        windowed = windowedNow;
        scale = scaleNow;
    }
    return result;
}

void HeadlessPlatform::windowSize(int& width, int& height) {
    // Windowed at scale 2 this reports 640 by 480.
    width = windowed ? 320 * scale : displayWidth;
    height = windowed ? 240 * scale : displayHeight;
}

int HeadlessPlatform::present(const DisplayFrame&, int) {
    ++presents;
    presentTimes.push_back(counterNow());
    return presentResult;
}

void HeadlessPlatform::messageBox(const char* text, const char* caption) { messageBoxes.emplace_back(text, caption); }

bool HeadlessPlatform::pollMessage(Message& message) {
    if (messages.empty()) return false;
    message = messages.front();
    messages.pop_front();
    return true;
}

void HeadlessPlatform::waitMessage(Message& message) {
    // Nothing will ever arrive from outside: an empty script ends the program.
    if (!pollMessage(message)) message = Message{MessageKind::Quit, 0, 0, 0};
}

bool HeadlessPlatform::readKeyState(std::array<uint8_t, 256>& state) {
    if (!keyboardReadable) return false;
    state = keys;
    return true;
}
