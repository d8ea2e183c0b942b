// Runs the SDL platform for real on SDL's dummy video driver: no display needed.

#include "platform/sdl_platform.h"

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/vdp2d_app.h"

namespace {

class SdlPlatformTest : public testing::Test {
protected:
    // Runs before each test, so the driver override in the start-up failure test does not carry
    // into later tests.
    void SetUp() override {
        // Must be in place before SDL starts its video. Without an X or Wayland display the
        // message box cannot open a window of its own either.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }
};

// Reads the size SDL reports for the platform's window.
void windowSize(SdlPlatform& platform, int& width, int& height) {
    SDL_GetWindowSize(platform.window(), &width, &height);
}

// The presented picture, read back from the renderer as 0xAARRGGBB values.
std::vector<uint32_t> readBack(SdlPlatform& platform, int width, int height) {
    // Reads back as ARGB8888 with a pitch of width * 4 bytes. A failed read adds a failure and
    // returns all zeros, which then also mismatches.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0);
    const SDL_Rect whole{0, 0, width, height};
    if (SDL_RenderReadPixels(platform.renderer(), &whole, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4) != 0) {
        ADD_FAILURE() << "read back failed: " << SDL_GetError();
    }
    return pixels;
}

DisplayFrame testFrame() {
    DisplayFrame frame;
    for (int i = 0; i < 256; ++i) frame.setColor(i, (i * 5) & 255, (i * 11) & 255, (i * 17) & 255);
    for (int32_t y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int32_t x = 0; x < SCREEN_WIDTH; ++x) frame.image.setPixel(x, y, (x + y * 3) & 255);
    }
    return frame;
}

// The expected value in the read-back format: alpha forced to 0xFF, then red, green and blue from
// the high byte down.
uint32_t argbOf(const DisplayFrame& frame, int index) {
    const PaletteEntry& e = frame.palette[static_cast<size_t>(index)];
    return 0xFF000000u | uint32_t{e.red} << 16 | uint32_t{e.green} << 8 | e.blue;
}

// Compares the read-back picture with the frame at the given scale; reports the first
// differing pixel.
void expectShows(const std::vector<uint32_t>& shown, const DisplayFrame& frame, int scale) {
    // shown holds width pixels per row, where width is the scaled screen width.
    const int width = SCREEN_WIDTH * scale;
    for (int y = 0; y < SCREEN_HEIGHT * scale; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t expected = argbOf(frame, frame.image.pixel(x / scale, y / scale));
            const uint32_t actual = shown[static_cast<size_t>(y) * width + x];
            if (actual != expected) {
                ADD_FAILURE() << "first difference at " << x << "," << y << ": shown " << std::hex << actual
                              << ", expected " << expected;
                // Only the first difference is reported, so a wholly wrong picture gives one
                // failure.
                return;
            }
        }
    }
}

// The window opens at 320 x 240 at scale 1. Releasing the surfaces and creating them again at
// scale 2 resizes it to 640 x 480, and scale 1 brings it back to 320 x 240.
TEST_F(SdlPlatformTest, OpensTheWindowPresentsExactlyAndTogglesDoubleSize) {
    SdlPlatform platform;
    ASSERT_EQ(platform.createWindow("Spritefold 3 Cobalt Edition", 320, 240), 0);
    EXPECT_STREQ(SDL_GetWindowTitle(platform.window()), "Spritefold 3 Cobalt Edition");
    ASSERT_EQ(platform.createKeyboard(), 0);
    ASSERT_EQ(platform.createSurfaces(true, 1), 0);
    // createSurfaces must have picked a real pixel layout.
    EXPECT_NE(platform.pixelLayout(), PixelLayout::None);
    int width = 0, height = 0;
    windowSize(platform, width, height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);

    const DisplayFrame frame = testFrame();
    // The read-back must match the frame exactly, with no filtering or offset.
    ASSERT_EQ(platform.present(frame, 1), 0);
    expectShows(readBack(platform, 320, 240), frame, 1);

    platform.releaseSurfaces();
    ASSERT_EQ(platform.createSurfaces(true, 2), 0);
    windowSize(platform, width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    ASSERT_EQ(platform.present(frame, 2), 0);
    expectShows(readBack(platform, 640, 480), frame, 2);

    platform.releaseSurfaces();
    ASSERT_EQ(platform.createSurfaces(true, 1), 0);
    windowSize(platform, width, height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);

    // Presenting without surfaces shows nothing and is no failure.
    platform.releaseSurfaces();
    EXPECT_EQ(platform.present(frame, 1), 0);
}

// Runs the full app on the platform: init, one frame, then commands sent as messages.
TEST_F(SdlPlatformTest, FrameworkRunsOnThePlatformAndTogglesSizes) {
    SdlPlatform platform;
    Vdp2dApp app(platform);
    app.caption = "Spritefold 3 Cobalt Edition";
    ASSERT_EQ(app.init(), 0);
    EXPECT_TRUE(app.ready);
    app.runFrame();

    // Double size takes effect inside handleMessage: the scale and the window size change before
    // the next frame.
    app.handleMessage(Message{MessageKind::Command, 0, CMD_TOGGLE_DOUBLE, 0});
    EXPECT_EQ(app.windowScale, 2);
    int width = 0, height = 0;
    windowSize(platform, width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    app.runFrame();

    // Full screen and back: whether the dummy display grants it or not, the program ends up
    // in a working window again.
    app.handleMessage(Message{MessageKind::Command, 0, CMD_TOGGLE_FULLSCREEN, 0});
    app.runFrame();
    // If fullScreenFailed is set, the dummy display refused, and only the windowed end state is
    // checked.
    if (!app.fullScreenFailed) {
        EXPECT_TRUE(platform.fullScreen());
        app.handleMessage(Message{MessageKind::Command, 0, CMD_TOGGLE_FULLSCREEN, 0});
        EXPECT_FALSE(platform.fullScreen());
        EXPECT_EQ(app.windowScale, 1);  // full screen drops double size
    }
    // Either way the app must end windowed at 320 x 240.
    EXPECT_TRUE(app.windowed);
    app.runFrame();
    windowSize(platform, width, height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);

    // Posted events come back as messages in order.
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_SPACE;
    ASSERT_EQ(SDL_PushEvent(&key), 1);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    // The close event names the platform's window by ID.
    close.window.windowID = SDL_GetWindowID(platform.window());
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    std::vector<MessageKind> kinds;
    Message message;
    int spaceCode = 0;
    // pollMessage returns false once the queue is empty, which ends the loop after both messages.
    while (platform.pollMessage(message)) {
        kinds.push_back(message.kind);
        if (message.kind == MessageKind::KeyDown) spaceCode = message.scanCode;
    }
    EXPECT_THAT(kinds, testing::ElementsAre(MessageKind::KeyDown, MessageKind::Close));
    // Space arrives as set-one scan code 57.
    EXPECT_EQ(spaceCode, 57);
}

// The key state reads only while a keyboard exists, the window has focus and the keyboard is
// acquired; a refused read after createKeyboard still zeroes the state.
TEST_F(SdlPlatformTest, KeyboardReadsAsAllUpWhileTheWindowLacksFocus) {
    SdlPlatform platform;
    ASSERT_EQ(platform.createWindow("keys", 320, 240), 0);
    std::array<uint8_t, 256> state;
    EXPECT_FALSE(platform.readKeyState(state)) << "no keyboard created yet";
    ASSERT_EQ(platform.createKeyboard(), 0);
    // 0x80 in every byte beforehand shows that the read wrote zeros over all of it.
    state.fill(0x80);
    EXPECT_TRUE(platform.readKeyState(state));
    for (uint8_t byte : state) ASSERT_EQ(byte, 0);

    // Pushes a focus event for this window and drains the queue, so the platform sees it before
    // the next read.
    auto sendFocus = [&platform](Uint8 kind) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = kind;
        event.window.windowID = SDL_GetWindowID(platform.window());
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        Message message;
        while (platform.pollMessage(message)) {
        }
    };
    sendFocus(SDL_WINDOWEVENT_FOCUS_LOST);
    state.fill(0x80);
    EXPECT_FALSE(platform.readKeyState(state));
    for (uint8_t byte : state) ASSERT_EQ(byte, 0);
    platform.acquireKeyboard();  // in the background acquiring fails
    EXPECT_FALSE(platform.readKeyState(state));

    sendFocus(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_FALSE(platform.readKeyState(state)) << "still unacquired until the next acquire";
    platform.acquireKeyboard();
    EXPECT_TRUE(platform.readKeyState(state));
    platform.unacquireKeyboard();
    EXPECT_FALSE(platform.readKeyState(state));
}

// Down and up of M are both queued before a single poll drains them.
TEST_F(SdlPlatformTest, TapShorterThanAFrameReadsAsDownForOnePoll) {
    SdlPlatform platform;
    ASSERT_EQ(platform.createWindow("tap", 320, 240), 0);
    ASSERT_EQ(platform.createKeyboard(), 0);
    for (Uint32 type : {Uint32{SDL_KEYDOWN}, Uint32{SDL_KEYUP}}) {
        SDL_Event event{};
        event.type = type;
        event.key.keysym.scancode = SDL_SCANCODE_M;
        event.key.windowID = SDL_GetWindowID(platform.window());
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    Message message;
    while (platform.pollMessage(message)) {
    }
    std::array<uint8_t, 256> state;
    // 50 is M's key code. The first read after the poll still shows the tap, and the second sees
    // the key released.
    ASSERT_TRUE(platform.readKeyState(state));
    EXPECT_EQ(state[50], 0x80) << "M was tapped between two polls";
    ASSERT_TRUE(platform.readKeyState(state));
    EXPECT_EQ(state[50], 0) << "and reads as up from the next poll on";
}

// Without a display the box goes to standard error as caption, colon, text: "Error" is the second
// argument yet comes first.
TEST_F(SdlPlatformTest, MessageBoxWithoutDisplayWritesToStandardError) {
    SdlPlatform platform;
    ASSERT_EQ(platform.createWindow("box", 320, 240), 0);
    testing::internal::CaptureStderr();
    platform.messageBox("Failed to go into full screen mode.", "Error");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Failed to go into full screen mode.\n");
}

TEST_F(SdlPlatformTest, StartUpFailureGivesInitCodeAndTheReasonOnStandardError) {
    // Replaces the dummy driver from SetUp before the platform starts, so SDL's video start fails.
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    SdlPlatform platform;
    testing::internal::CaptureStderr();
    // createWindow returns 10 and writes a fixed prefix, followed by SDL's reason and a newline.
    EXPECT_EQ(platform.createWindow("none", 320, 240), 10);
    const std::string error = testing::internal::GetCapturedStderr();
    EXPECT_THAT(error, testing::StartsWith("spritefold: cannot start the display: "));
    // Longer than the prefix plus newline, so the reason is not empty.
    EXPECT_GT(error.size(), std::string("spritefold: cannot start the display: \n").size());
    // Nothing was opened, so every other operation is a harmless no-op.
    EXPECT_EQ(platform.createKeyboard(), 1);
    EXPECT_NE(platform.createSurfaces(true, 1), 0);
    Message message;
    EXPECT_FALSE(platform.pollMessage(message));
    // waitMessage gives Quit, so a loop that waits on messages ends.
    platform.waitMessage(message);
    EXPECT_EQ(message.kind, MessageKind::Quit);

    Vdp2dApp app(platform);
    // init passes on createWindow's code 10.
    EXPECT_EQ(app.init(), 10);
}

// counterNow counts at counterFrequency ticks per second. Each wait must last at least its length
// in ticks, less one tick for rounding; at 1,000,000 ticks per second, for example, 1/60 s must
// take at least 16,665.67 ticks.
TEST_F(SdlPlatformTest, WaitForNeverReturnsBeforeTheDeadline) {
    SdlPlatform platform;
    const uint64_t frequency = platform.counterFrequency();
    ASSERT_GT(frequency, 0u);
    for (double seconds : {0.0001, 0.001, 0.004, 1.0 / 60.0}) {
        const uint64_t start = platform.counterNow();
        platform.waitFor(seconds);
        const uint64_t elapsed = platform.counterNow() - start;
        EXPECT_GE(static_cast<double>(elapsed), seconds * static_cast<double>(frequency) - 1.0) << seconds;
    }
}

}  // namespace
