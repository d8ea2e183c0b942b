#pragma once
// The high-resolution frame timer: one function taking a command code, returning seconds.

#include <cstdint>
#include <functional>

enum TimerCommand : int {
    TimerReset = 0,
    TimerStart = 1,
    TimerStop = 2,
    TimerStep = 3,
    TimerAbsolute = 4,
    TimerRunTime = 5,
    TimerSinceMark = 6,
};

class FrameTimer {
public:
    // counter gives the current tick; frequency is read on the first command. When it is 0
    // (no counter) noCounter is called, which is expected not to return.
    FrameTimer(std::function<uint64_t()> counter, std::function<uint64_t()> frequency,
               std::function<void()> noCounter);

    double operator()(int command);

private:
    std::function<uint64_t()> counter_;
    std::function<uint64_t()> frequencySource_;
    std::function<void()> noCounter_;
    bool initialized_ = false;
    uint64_t frequency_ = 0;
    uint64_t stopTime_ = 0;
    uint64_t markTime_ = 0;
    uint64_t baseTime_ = 0;
    bool stopped_ = false;
};
