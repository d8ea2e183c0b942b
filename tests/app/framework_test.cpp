/*
 * Exercises the frame timer, the message loop, the frame pacer, init result codes, window commands
 * and the keyboard, all against a HeadlessPlatform instead of a real window. FrameTimer is built
 * from three callables: a counter read, a frequency read and a fatal handler. The tests drive it
 * through a FakeCounter whose fields are captured by reference, so changing `now` between commands
 * moves time. RecordingApp overrides update and handleMessage to log the order in which the loop
 * calls them. The keyboard tests go from the pure keyPhase of two state arrays, through the
 * pollKeyboard then endKeyboardFrame sequence, to the scan code and shift tables used for typing.
 */
#include "app/frame_timer.h"
#include "app/headless_platform.h"
#include "app/keyboard.h"
#include "app/vdp2d_app.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// With frequency 1000 a tick is a millisecond, so now = 6500 reads as 6.5 seconds.
struct FakeCounter {
    uint64_t now = 0;
    uint64_t frequency = 1000;
};

// The lambdas hold the counter by reference, so the counter must outlive the timer; the fatal
// handler here does nothing.
FrameTimer makeTimer(FakeCounter& counter) {
    return FrameTimer([&counter] { return counter.now; }, [&counter] { return counter.frequency; }, [] {});
}

TEST(FrameTimer, CommandsFollowTheStopTimeRule) {
    FakeCounter counter;
    counter.now = 5000;
    FrameTimer timer = makeTimer(counter);
    EXPECT_EQ(timer(TimerStart), 0.0);
    counter.now = 6500;
    // The mark stands at 5000 here, so 1500 ticks at 1000 per second give 1.5.
    EXPECT_DOUBLE_EQ(timer(TimerSinceMark), 1.5);
    EXPECT_DOUBLE_EQ(timer(TimerRunTime), 6.5);  // base is still 0: start only moves it when stopped
    EXPECT_DOUBLE_EQ(timer(TimerAbsolute), 6.5);
    // Reset puts the base at 6500, which is why run time at 7000 reads 0.5.
    EXPECT_EQ(timer(TimerReset), 0.0);
    counter.now = 7000;
    EXPECT_DOUBLE_EQ(timer(TimerRunTime), 0.5);
    EXPECT_EQ(timer(TimerStop), 0.0);  // stop time 7000
    counter.now = 9000;
    EXPECT_DOUBLE_EQ(timer(TimerRunTime), 0.5);    // frozen at the stop time
    EXPECT_DOUBLE_EQ(timer(TimerSinceMark), 0.0);  // the mark moved to the stop time
    EXPECT_DOUBLE_EQ(timer(TimerAbsolute), 9.0);   // absolute ignores the stop
    EXPECT_EQ(timer(TimerStep), 0.0);              // stop time + 100 ticks
    // Step moved the stop time to 7100, so run time is (7100 - 6500) / 1000 = 0.6.
    EXPECT_DOUBLE_EQ(timer(TimerRunTime), 0.6);
    EXPECT_EQ(timer(TimerStart), 0.0);  // base moves by the 1900 ticks spent stopped past the step
    EXPECT_DOUBLE_EQ(timer(TimerRunTime), 0.6);
    counter.now = 9250;
    // The base is now 6500 + 1900 = 8400, so 9250 - 8400 = 850 ticks give 0.85; the mark reads 250
    // ticks back, at 9000.
    EXPECT_DOUBLE_EQ(timer(TimerRunTime), 0.85);
    EXPECT_DOUBLE_EQ(timer(TimerSinceMark), 0.25);
}

// Reset at tick 0 fixes the base, so after the bad codes run time must still be 500 ticks, or 0.5.
TEST(FrameTimer, UnknownCommandsReturnMinusOneAndChangeNothing) {
    FakeCounter counter;
    FrameTimer timer = makeTimer(counter);
    timer(TimerReset);
    counter.now = 500;
    for (int code : {-1, 7, 100}) EXPECT_EQ(timer(code), -1.0);
    EXPECT_DOUBLE_EQ(timer(TimerRunTime), 0.5);
}

// A frequency of 0 is taken as no counter, and the first command calls the handler exactly once.
TEST(FrameTimer, MissingCounterCallsTheFatalHandler) {
    FakeCounter counter;
    counter.frequency = 0;
    int fatal = 0;
    FrameTimer timer([&counter] { return counter.now; }, [&counter] { return counter.frequency; }, [&fatal] { ++fatal; });
    timer(TimerStart);
    EXPECT_EQ(fatal, 1);
}

// EXPECT_EXIT runs the block in a child process, so the exit from init does not end the test
// binary.
TEST(FrameTimer, NoCounterEndsTheProcessWith555) {
    EXPECT_EXIT(
        {
            HeadlessPlatform platform;
            platform.frequency = 0;
            Vdp2dApp app(platform);
            app.init();
        },
        ::testing::ExitedWithCode(555 & 0xFF), "");  // POSIX keeps the low 8 bits of 555
}

// An app that records the order of what the loop does.
class RecordingApp : public Vdp2dApp {
public:
    using Vdp2dApp::Vdp2dApp;
    // Entries in call order: "update", "key" or "message".
    std::vector<std::string> log;
    // frames is at least 1 when compared, so -1 never triggers a quit.
    int quitAfterFrames = -1;
    int frames = 0;
    int update() override {
        ++frames;
        log.push_back("update");
        // The quit posted here ends run with status 0, as the loop test checks.
        if (frames == quitAfterFrames) postQuitMessage(0);
        return 0;
    }
    int handleMessage(const Message& message) override {
        // Logged before the base class handles it, so the log shows the order in which the loop
        // delivered messages; only KeyDown is logged as "key".
        log.push_back(message.kind == MessageKind::KeyDown ? "key" : "message");
        return Vdp2dApp::handleMessage(message);
    }
};

// Both queued messages are handled before the first update, and each frame presents once, so two
// frames give two presents.
TEST(FrameLoop, MessagesBeforeFramesAndQuitEndsWithZero) {
    HeadlessPlatform platform;
    RecordingApp app(platform);
    ASSERT_EQ(app.init(), 0);
    platform.queueMessage({MessageKind::KeyDown, 30, 0, 0});
    platform.queueMessage({MessageKind::KeyUp, 30, 0, 0});
    app.quitAfterFrames = 2;
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.log, (std::vector<std::string>{"key", "message", "update", "update"}));
    EXPECT_EQ(platform.presents, 2);
}

// The Quit message's last field becomes run's return value; since it is queued before any frame,
// update never runs.
TEST(FrameLoop, QuitMessageParameterIsTheExitStatus) {
    HeadlessPlatform platform;
    RecordingApp app(platform);
    ASSERT_EQ(app.init(), 0);
    platform.queueMessage({MessageKind::Quit, 0, 0, 7});
    EXPECT_EQ(app.run(), 7);
    EXPECT_EQ(app.frames, 0);
}

// Checks that each present waits at least FREQUENCY / 60 ticks after the previous one, and that a
// late frame does not shorten the waits that follow.
TEST(FramePacer, PresentsAreAtLeastASixtiethApartAndNeverCatchUp) {
    HeadlessPlatform platform;
    RecordingApp app(platform);
    ASSERT_EQ(app.init(), 0);
    app.runFrame();
    // The first frame ends no earlier than 1/60 s after the timer started.
    EXPECT_GE(platform.counterNow(), HeadlessPlatform::FREQUENCY / 60);
    app.runFrame();
    // Moves the headless counter 0.1 s forward, as a slow update would.
    platform.advance(0.1);  // a slow frame
    app.runFrame();
    const uint64_t afterSlow = platform.counterNow();
    app.runFrame();
    app.runFrame();
    const auto& t = platform.presentTimes;
    ASSERT_EQ(t.size(), 5u);
    // The + 1 lets a gap fall one tick short of FREQUENCY / 60.
    for (size_t i = 1; i < t.size(); ++i) EXPECT_GE(t[i] - t[i - 1] + 1, HeadlessPlatform::FREQUENCY / 60) << i;
    // After the slow frame the next ones still wait a full sixtieth each.
    EXPECT_GE(platform.counterNow() - afterSlow + 2, 2 * HeadlessPlatform::FREQUENCY / 60);
}

// A nonzero presentResult makes the copy fail; runFrame then restores the surfaces once, and the
// next frame presents normally. presents counts the failed attempt too, so two frames give 2.
TEST(FramePacer, FailedCopyRestoresTheSurfacesAndGoesOn) {
    HeadlessPlatform platform;
    RecordingApp app(platform);
    ASSERT_EQ(app.init(), 0);
    platform.presentResult = 1;
    app.runFrame();
    EXPECT_EQ(platform.restores, 1);
    platform.presentResult = 0;
    app.runFrame();
    EXPECT_EQ(platform.presents, 2);
}

// Minimized sets paused; each of the three frames then sleeps at least a tenth of a second, so the
// counter moves at least 3 × FREQUENCY / 10.
TEST(FrameLoop, MinimizedWindowSleepsBeforeEachFrame) {
    HeadlessPlatform platform;
    RecordingApp app(platform);
    ASSERT_EQ(app.init(), 0);
    platform.queueMessage({MessageKind::Minimized, 0, 0, 0});
    app.quitAfterFrames = 3;
    const uint64_t before = platform.counterNow();
    app.run();
    EXPECT_TRUE(app.paused);
    EXPECT_EQ(app.frames, 3);
    EXPECT_GE(platform.counterNow() - before, 3 * HeadlessPlatform::FREQUENCY / 10);
}

// One platform per case: a window failure gives 10; a keyboard failure gives 37 with one message
// box; a surface failure gives 35, with no box and ready left false; success gives 0, ready and
// not paused.
TEST(Init, ResultCodes) {
    {
        HeadlessPlatform platform;
        platform.windowResult = 1;
        Vdp2dApp app(platform);
        EXPECT_EQ(app.init(), 10);
    }
    {
        HeadlessPlatform platform;
        platform.keyboardResult = 2;
        Vdp2dApp app(platform);
        EXPECT_EQ(app.init(), 37);
        ASSERT_EQ(platform.messageBoxes.size(), 1u);
        EXPECT_EQ(platform.messageBoxes[0].first, "Error when creating DirectInput 8.");
        EXPECT_EQ(platform.messageBoxes[0].second, "DirectX 8 error!");
    }
    {
        HeadlessPlatform platform;
        platform.surfacesResult = 80;
        Vdp2dApp app(platform);
        EXPECT_EQ(app.init(), 35);
        EXPECT_FALSE(app.ready);
        EXPECT_TRUE(platform.messageBoxes.empty());
    }
    {
        HeadlessPlatform platform;
        Vdp2dApp app(platform);
        EXPECT_EQ(app.init(), 0);
        EXPECT_TRUE(app.ready);
        EXPECT_FALSE(app.paused);
    }
}

// Doubling sets scale 2 and a 640-pixel buffer. A failed full screen leaves the app windowed,
// shows one box and sets fullScreenFailed, after which further full-screen toggles show nothing.
TEST(WindowCommands, DoubleSizeAndFailedFullScreen) {
    HeadlessPlatform platform;
    Vdp2dApp app(platform);
    ASSERT_EQ(app.init(), 0);
    app.handleMessage({MessageKind::Command, 0, CMD_TOGGLE_DOUBLE, 0});
    EXPECT_EQ(app.windowScale, 2);
    EXPECT_EQ(app.bufferWidth, 640);
    platform.fullScreenResult = 19;
    app.handleMessage({MessageKind::Command, 0, CMD_TOGGLE_FULLSCREEN, 0});
    EXPECT_TRUE(app.windowed);
    EXPECT_TRUE(app.fullScreenFailed);
    ASSERT_EQ(platform.messageBoxes.size(), 1u);
    EXPECT_EQ(platform.messageBoxes[0].first, "Failed to go into full screen mode.");
    EXPECT_EQ(platform.messageBoxes[0].second, "Error");
    app.handleMessage({MessageKind::Command, 0, CMD_TOGGLE_FULLSCREEN, 0});
    EXPECT_EQ(platform.messageBoxes.size(), 1u);  // ignored from now on
}

// The double toggle is ignored in full screen, the scale reads 1 once present runs there, and
// leaving full screen brings back the 320-pixel buffer.
TEST(WindowCommands, LeavingFullScreenReturnsToSingleSize) {
    HeadlessPlatform platform;
    Vdp2dApp app(platform);
    ASSERT_EQ(app.init(), 0);
    app.handleMessage({MessageKind::Command, 0, CMD_TOGGLE_DOUBLE, 0});
    app.handleMessage({MessageKind::Command, 0, CMD_TOGGLE_FULLSCREEN, 0});
    EXPECT_FALSE(app.windowed);
    app.handleMessage({MessageKind::Command, 0, CMD_TOGGLE_DOUBLE, 0});  // nothing while full screen
    app.present();
    EXPECT_EQ(app.windowScale, 1);
    app.handleMessage({MessageKind::Command, 0, CMD_TOGGLE_FULLSCREEN, 0});
    EXPECT_TRUE(app.windowed);
    EXPECT_EQ(app.bufferWidth, 320);
}

// Only bit 7 counts: 0xFF before reads as down and 0x7F now reads as up. A key down in both states
// is Held, down only now is Pressed, down only before is Released, and down in neither is Up.
TEST(Keyboard, PhasesFromTwoStates) {
    KeyState now{}, before{};
    now[1] = 0x80;
    before[1] = 0x80;
    now[2] = 0x80;
    before[3] = 0xFF;
    now[4] = 0x7F;  // bit 7 clear: up
    EXPECT_EQ(keyPhase(now, before, 1), KeyPhase::Held);
    EXPECT_EQ(keyPhase(now, before, 2), KeyPhase::Pressed);
    EXPECT_EQ(keyPhase(now, before, 3), KeyPhase::Released);
    EXPECT_EQ(keyPhase(now, before, 4), KeyPhase::Up);
}

// pollKeyboard reads the current state and endKeyboardFrame keeps it as the previous one, so the
// phase is computed between the two calls. With D down for frames 0 and 1 this gives Pressed then
// Held, and releasing it at frame 2 gives Released then Up.
TEST(Keyboard, PollAndEndFrameGivePressedOnceThenHeld) {
    HeadlessPlatform platform;
    Vdp2dApp app(platform);
    ASSERT_EQ(app.init(), 0);
    platform.setKeyDown(DIK::D, true);
    std::vector<KeyPhase> phases;
    for (int frame = 0; frame < 4; ++frame) {
        if (frame == 2) platform.setKeyDown(DIK::D, false);
        app.pollKeyboard();
        phases.push_back(app.keyPhase(DIK::D));
        app.endKeyboardFrame();
    }
    EXPECT_EQ(phases, (std::vector<KeyPhase>{KeyPhase::Pressed, KeyPhase::Held, KeyPhase::Released, KeyPhase::Up}));
    // A window in the background reads as all keys up and asks for the device again.
    platform.setKeyDown(DIK::D, true);
    app.pollKeyboard();
    app.endKeyboardFrame();
    // An unreadable device reads as all keys up, so the D held at the last frame end comes out
    // Released, and one reacquire is counted.
    platform.keyboardReadable = false;
    app.pollKeyboard();
    EXPECT_EQ(app.keyPhase(DIK::D), KeyPhase::Released);
    EXPECT_EQ(platform.acquires, 1);
}

// Each printable row gives a starting scan code and the characters at consecutive codes, so row
// "16" maps 16 to 'q', 17 to 'w' and so on. The controls list gives single codes, and scan codes
// 128 and 200 give 0 through scanCodeToChar.
TEST(Keyboard, ScanCodeMapTable) {
    const std::string printable[][2] = {
        {"2", "1234567890-="}, {"16", "qwertyuiop[]"}, {"30", "asdfghjkl;'"}, {"43", "\\"},
        {"44", "zxcvbnm,./"}, {"55", "*"}, {"57", " "}, {"74", "-"}, {"76", "5"}, {"78", "+"},
    };
    for (const auto& row : printable) {
        const int first = std::stoi(row[0]);
        for (size_t i = 0; i < row[1].size(); ++i)
            EXPECT_EQ(ScanCodeMap[first + i], static_cast<uint8_t>(row[1][i])) << first + i;
    }
    const std::pair<int, int> controls[] = {
        {0, 0}, {1, 27}, {14, 127}, {15, 9}, {28, 13}, {29, 133}, {41, 254}, {42, 134}, {54, 134}, {56, 132},
        {58, 0}, {59, 135}, {68, 144}, {69, 255}, {70, 0}, {71, 151}, {72, 128}, {73, 150}, {75, 130}, {77, 131},
        {79, 152}, {80, 129}, {81, 149}, {82, 147}, {83, 148}, {84, 0}, {86, 0}, {87, 145}, {88, 146}, {89, 0},
        {127, 0},
    };
    for (const auto& [scan, code] : controls) EXPECT_EQ(ScanCodeMap[scan], code) << scan;
    EXPECT_EQ(scanCodeToChar(128), 0);
    EXPECT_EQ(scanCodeToChar(200), 0);
}

// Every key-down reaches characterCallback, mapped through ShiftMap while shift is held; this
// works without init.
TEST(Keyboard, ShiftedTypingPath) {
    HeadlessPlatform platform;
    Vdp2dApp app(platform);
    std::vector<int> typed;
    app.characterCallback = [&](int code) { typed.push_back(code); };
    auto key = [&](int scan, bool down) { app.handleMessage({down ? MessageKind::KeyDown : MessageKind::KeyUp, scan, 0, 0}); };
    key(30, true);   // a
    key(42, true);   // shift down (itself reaches the callback as 134)
    key(30, true);   // A
    key(3, true);    // @
    key(41, true);   // the console toggle is unchanged by shift
    key(40, true);   // "
    key(42, false);  // shift up
    key(30, true);
    key(30, false);  // key-ups type nothing
    key(99, true);   // no character: 0 still reaches the callback
    EXPECT_EQ(typed, (std::vector<int>{'a', 134, 'A', '@', 254, '"', 'a', 0}));
    // ShiftMap is indexed by the unshifted character and leaves 254 as it is.
    EXPECT_EQ(ShiftMap['`'], '~');
    EXPECT_EQ(ShiftMap['\\'], '|');
    EXPECT_EQ(ShiftMap['z'], 'Z');
    EXPECT_EQ(ShiftMap[254], 254);
}

}  // namespace
