#pragma once
// The window platform on SDL2: one window with a 320 x 240 client area shown at 1x, 2x or
// full screen (scaled with sharp pixels, letterboxed), a streaming texture the indexed
// frame is converted into, the keyboard read from SDL's key state and key events, and a
// clock on SDL's performance counter. This header keeps SDL's own headers out of the
// program's other folders.

#include <array>
#include <cstdint>
#include <memory>

#include "app/platform.h"
#include "platform/pixel_layout.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
class EventTranslator;

class SdlPlatform : public Platform {
public:
    SdlPlatform();
    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    uint64_t counterFrequency() override;
    uint64_t counterNow() override;
    // Sleeps until shortly before the deadline and waits out only the last fraction of a
    // millisecond on the counter, so pacing does not keep a processor busy.
    void waitFor(double seconds) override;
    void sleepMs(int milliseconds) override;

    // Starts SDL's video and opens the window; 10 (with SDL's reason on standard error) when
    // either fails.
    int createWindow(const char* caption, int clientWidth, int clientHeight) override;
    // Windowed: the window's inside becomes 320 x 240 times the scale (1-4).
    // Full screen: a borderless window over the whole display, the picture scaled by the
    // largest whole factor that fits and centred; 18 or 19 when refused. 21 no renderer,
    // 24 no texture.
    int createSurfaces(bool windowed, int scale) override;
    void releaseSurfaces() override;
    int present(const DisplayFrame& frame, int scale) override;
    void windowSize(int& width, int& height) override;
    void restoreSurfaces() override;
    // An error box; when none can be shown (no display) the text goes to standard error.
    void messageBox(const char* text, const char* caption) override;
    void setCaption(const char* caption) override;

    bool pollMessage(Message& message) override;
    void waitMessage(Message& message) override;

    int createKeyboard() override;
    // False (all keys up) while the keyboard is not acquired or the window lacks the focus.
    bool readKeyState(std::array<uint8_t, 256>& state) override;
    void acquireKeyboard() override;
    void unacquireKeyboard() override;

    SDL_Window* window() const { return window_.get(); }
    SDL_Renderer* renderer() const { return renderer_.get(); }
    PixelLayout pixelLayout() const { return pixelLayout_; }
    bool fullScreen() const { return fullScreen_; }

private:
    struct WindowDeleter {
        void operator()(SDL_Window* window) const;
    };
    struct RendererDeleter {
        void operator()(SDL_Renderer* renderer) const;
    };
    struct TextureDeleter {
        void operator()(SDL_Texture* texture) const;
    };

    bool translate(const void* event, Message& message);
    int createRenderer();
    int createTexture();

    bool videoStarted_ = false;
    std::unique_ptr<SDL_Window, WindowDeleter> window_;
    std::unique_ptr<SDL_Renderer, RendererDeleter> renderer_;
    std::unique_ptr<SDL_Texture, TextureDeleter> texture_;
    std::unique_ptr<EventTranslator> events_;
    PixelLayout pixelLayout_ = PixelLayout::None;
    uint32_t textureFormat_ = 0;
    int textureWidth_ = 0;
    int textureHeight_ = 0;
    bool fullScreen_ = false;
    int windowedX_ = 0;  // where the window stood before full screen
    int windowedY_ = 0;
    bool keyboardCreated_ = false;
    bool acquired_ = false;
    // Keys that went down since the last poll: a tap shorter than a frame still reads as
    // down for one frame instead of being lost between two polls.
    std::array<bool, 256> pressedSincePoll_{};
};

// The platform the program runs on when it has a window.
std::unique_ptr<Platform> createSdlPlatform();
