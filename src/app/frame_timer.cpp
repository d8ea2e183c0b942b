/*
 * Runs one high-resolution timer that takes command codes. Reset, start, stop and step change its
 * state and return 0. The three reads return seconds: absolute counter time, time since the last
 * reset without any stopped spans, or time since the last mark. The frequency is read on the first
 * call, and any later answer is -1 when it is 0 or when the code is out of range.
 */
#include "app/frame_timer.h"

FrameTimer::FrameTimer(std::function<uint64_t()> counter, std::function<uint64_t()> frequency,
                       std::function<void()> noCounter)
    : counter_(std::move(counter)), frequencySource_(std::move(frequency)), noCounter_(std::move(noCounter)) {}

double FrameTimer::operator()(int command) {
    if (!initialized_) {
        initialized_ = true;
        frequency_ = frequencySource_();
        if (frequency_ == 0) {
            noCounter_();
            return -1.0;  // only reached when the handler returns (tests)
        }
    }
    if (command < TimerReset || command > TimerSinceMark) return -1.0;
    if (frequency_ == 0) return -1.0;

    // While stopped, every command but start and absolute sees the stop time as now.
    uint64_t now = counter_();
    if (stopTime_ != 0 && command != TimerStart && command != TimerAbsolute) now = stopTime_;
    // Ticks pass through int64_t first, so a difference that wrapped below zero comes out as
    // negative seconds rather than a huge value.
    const auto seconds = [this](uint64_t ticks) {
        return static_cast<double>(static_cast<int64_t>(ticks)) / static_cast<double>(frequency_);
    };

    switch (command) {
    case TimerReset:
        baseTime_ = now;
        markTime_ = now;
        stopTime_ = 0;
        stopped_ = false;
        return 0.0;
    case TimerStart:
        // Moving the base forward by the stopped span keeps run time from counting the pause: base
        // 100, stopped at 500 and started at 800 gives base 400, so run time at 800 is 400, just
        // as it was at the stop.
        if (stopped_) baseTime_ += now - stopTime_;
        stopTime_ = 0;
        markTime_ = now;
        stopped_ = false;
        return 0.0;
    case TimerStop:
        if (!stopped_) {
            stopTime_ = now;
            markTime_ = now;
            stopped_ = true;
        }
        return 0.0;
    case TimerStep:
        // Step nudges the frozen time forward by a tenth of a second: 100000 ticks at a frequency
        // of 1000000.
        stopTime_ += frequency_ / 10;
        return 0.0;
    case TimerAbsolute:
        return seconds(now);
    case TimerRunTime:
        return seconds(now - baseTime_);
    case TimerSinceMark:
        return seconds(now - markTime_);
    default:
        return -1.0;
    }
}
