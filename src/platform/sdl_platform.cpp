#include "platform/sdl_platform.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "app/picture_layout.h"
#include "platform/event_translator.h"
#include "platform/key_mapping.h"

namespace {

// How much of a wait is spent on the counter instead of sleeping: enough to absorb the
// usual oversleep of a short sleep, small enough that pacing costs almost no processor.
constexpr double SPIN_MARGIN_SECONDS = 0.0003;

// The texture formats the conversion can write, 32-bit ones first: they are exact, the
// 16-bit ones drop the low bits of each channel.
constexpr uint32_t PREFERRED_FORMATS[] = {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888,
                                          SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_BGR888,
                                          SDL_PIXELFORMAT_RGB565,   SDL_PIXELFORMAT_BGR565};

PixelLayout layoutOfFormat(uint32_t format) {
    int bits = 0;
    Uint32 red = 0, green = 0, blue = 0, alpha = 0;
    if (SDL_PixelFormatEnumToMasks(format, &bits, &red, &green, &blue, &alpha) != SDL_TRUE) return PixelLayout::None;
    PixelLayout layout = PixelLayout::None;
    if (detectPixelLayout(bits, red, green, blue, layout) != 0) return PixelLayout::None;
    return layout;
}

// Index of SDL's software renderer, -1 (any) when this SDL has none.
int softwareRendererIndex() {
    const int count = SDL_GetNumRenderDrivers();
    for (int i = 0; i < count; ++i) {
        SDL_RendererInfo info{};
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && info.name != nullptr && SDL_strcmp(info.name, "software") == 0) {
            return i;
        }
    }
    return -1;
}

}  // namespace

void SdlPlatform::WindowDeleter::operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
void SdlPlatform::RendererDeleter::operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
void SdlPlatform::TextureDeleter::operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }

SdlPlatform::SdlPlatform() : events_(std::make_unique<EventTranslator>()) {}

SdlPlatform::~SdlPlatform() {
    texture_.reset();
    renderer_.reset();
    window_.reset();
    if (videoStarted_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // With nothing of SDL left in use, let it free what it keeps besides (its
        // connection to the session bus among them).
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }
}

uint64_t SdlPlatform::counterFrequency() { return SDL_GetPerformanceFrequency(); }

uint64_t SdlPlatform::counterNow() { return SDL_GetPerformanceCounter(); }

void SdlPlatform::waitFor(double seconds) {
    if (!(seconds > 0)) return;
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    if (!(frequency > 0)) return;
    const uint64_t start = SDL_GetPerformanceCounter();
    const uint64_t deadline = start + static_cast<uint64_t>(seconds * frequency + 0.5);
    for (;;) {
        const uint64_t now = SDL_GetPerformanceCounter();
        if (now >= deadline) return;
        const double remaining = static_cast<double>(deadline - now) / frequency;
        if (remaining > SPIN_MARGIN_SECONDS) {
            std::this_thread::sleep_for(std::chrono::duration<double>(remaining - SPIN_MARGIN_SECONDS));
        }
    }
}

void SdlPlatform::sleepMs(int milliseconds) {
    if (milliseconds > 0) SDL_Delay(static_cast<Uint32>(milliseconds));
}

int SdlPlatform::createWindow(const char* caption, int clientWidth, int clientHeight) {
    if (window_) return 0;
    // The program ends through its own loop: no signal handlers, and closing the window is a
    // request the program answers, not a quit by itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Sharp pixels whenever the picture is scaled (full screen).
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // The software renderer on the window system's own framebuffer: a 320 x 240 picture
    // needs no graphics driver, and loading one costs tens of megabytes and, where it
    // renders in software itself, more processor time than the whole program.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!videoStarted_) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "spritefold: cannot start the display: %s\n", SDL_GetError());
            return 10;
        }
        videoStarted_ = true;
    }
    window_.reset(SDL_CreateWindow(caption != nullptr ? caption : "", SDL_WINDOWPOS_UNDEFINED,
                                   SDL_WINDOWPOS_UNDEFINED, clientWidth, clientHeight, SDL_WINDOW_SHOWN));
    if (!window_) {
        std::fprintf(stderr, "spritefold: cannot open the window: %s\n", SDL_GetError());
        return 10;
    }
    // Characters come from key events through the scan-code tables, not from text input.
    SDL_StopTextInput();
    return 0;
}

int SdlPlatform::createRenderer() {
    if (renderer_) return 0;
    // The software renderer first, unless the user picked one through SDL's environment
    // variable; whatever SDL finds when that fails (a window system without a framebuffer).
    if (SDL_getenv("SDL_RENDER_DRIVER") == nullptr) {
        renderer_.reset(SDL_CreateRenderer(window_.get(), softwareRendererIndex(), 0));
    }
    if (!renderer_) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
    if (!renderer_) {
        std::fprintf(stderr, "spritefold: cannot draw into the window: %s\n", SDL_GetError());
        return 21;
    }
    // Take the first format the renderer offers that the conversion writes, 32-bit first;
    // any renderer accepts ARGB8888 and converts it itself.
    textureFormat_ = SDL_PIXELFORMAT_ARGB8888;
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_.get(), &info) == 0) {
        bool found = false;
        for (uint32_t preferred : PREFERRED_FORMATS) {
            for (Uint32 i = 0; i < info.num_texture_formats && !found; ++i) {
                if (info.texture_formats[i] == preferred) {
                    textureFormat_ = preferred;
                    found = true;
                }
            }
            if (found) break;
        }
    }
    pixelLayout_ = layoutOfFormat(textureFormat_);
    return 0;
}

int SdlPlatform::createTexture() {
    texture_.reset(SDL_CreateTexture(renderer_.get(), textureFormat_, SDL_TEXTUREACCESS_STREAMING, textureWidth_,
                                     textureHeight_));
    if (!texture_) {
        std::fprintf(stderr, "spritefold: cannot create the picture buffer: %s\n", SDL_GetError());
        return 24;
    }
    SDL_SetTextureBlendMode(texture_.get(), SDL_BLENDMODE_NONE);
    return 0;
}

int SdlPlatform::createSurfaces(bool windowed, int scale) {
    if (!window_) return 21;
    const int factor = windowed ? std::clamp(scale, MIN_WINDOW_SCALE, MAX_WINDOW_SCALE) : 1;
    const int outputWidth = SCREEN_WIDTH * factor;
    const int outputHeight = SCREEN_HEIGHT * factor;
    if (windowed) {
        if (fullScreen_) {
            SDL_SetWindowBordered(window_.get(), SDL_TRUE);
            SDL_SetWindowPosition(window_.get(), windowedX_, windowedY_);
            fullScreen_ = false;
        }
        SDL_SetWindowSize(window_.get(), outputWidth, outputHeight);
        SDL_ShowCursor(SDL_ENABLE);
    } else {
        // Full screen is a borderless window over the whole display. The window system's own
        // full-screen state needs a window manager: without one the window kept its size
        // while SDL drew for the display's, showing a cropped corner of the picture.
        const int display = SDL_GetWindowDisplayIndex(window_.get());
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) != 0 || bounds.w < 320 || bounds.h < 240) {
            std::fprintf(stderr, "spritefold: full screen refused: %s\n", SDL_GetError());
            SDL_DisplayMode desktop{};
            const bool desktop16 = SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &desktop) == 0 &&
                                   SDL_BITSPERPIXEL(desktop.format) == 16;
            return desktop16 ? 18 : 19;
        }
        if (!fullScreen_) SDL_GetWindowPosition(window_.get(), &windowedX_, &windowedY_);
        SDL_SetWindowBordered(window_.get(), SDL_FALSE);
        SDL_SetWindowPosition(window_.get(), bounds.x, bounds.y);
        SDL_SetWindowSize(window_.get(), bounds.w, bounds.h);
        SDL_RaiseWindow(window_.get());
        fullScreen_ = true;
        SDL_ShowCursor(SDL_ENABLE);  // the mouse edits in full screen too
    }
    if (const int result = createRenderer(); result != 0) return result;
    if (pixelLayout_ == PixelLayout::None) return 82;
    textureWidth_ = outputWidth;
    textureHeight_ = outputHeight;
    return createTexture();
}

void SdlPlatform::releaseSurfaces() { texture_.reset(); }

void SdlPlatform::restoreSurfaces() {
    if (renderer_ && textureWidth_ > 0) createTexture();
}

int SdlPlatform::present(const DisplayFrame& frame, int scale) {
    // Without surfaces (a re-creation failed) there is nothing to show until they exist again.
    if (!renderer_ || !texture_) return 0;
    // The texture holds the picture at most at the scale it was made for.
    const int factor = std::clamp(std::min({scale, textureWidth_ / SCREEN_WIDTH, textureHeight_ / SCREEN_HEIGHT}),
                                  MIN_WINDOW_SCALE, MAX_WINDOW_SCALE);
    void* pixels = nullptr;
    int pitch = 0;
    // A failed lock skips the conversion; the texture keeps the previous picture.
    if (SDL_LockTexture(texture_.get(), nullptr, &pixels, &pitch) == 0) {
        convertFrame(frame, pixelLayout_, factor, static_cast<uint8_t*>(pixels), pitch);
        SDL_UnlockTexture(texture_.get());
    }
    const SDL_Rect source{0, 0, SCREEN_WIDTH * factor, SCREEN_HEIGHT * factor};
    int outputWidth = 0;
    int outputHeight = 0;
    if (SDL_GetRendererOutputSize(renderer_.get(), &outputWidth, &outputHeight) != 0) {
        outputWidth = source.w;
        outputHeight = source.h;
    }
    const PictureRect shown = pictureRect(outputWidth, outputHeight, fullScreen_);
    const SDL_Rect target{shown.x, shown.y, shown.width, shown.height};
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    SDL_RenderClear(renderer_.get());
    if (SDL_RenderCopy(renderer_.get(), texture_.get(), &source, &target) != 0) return 1;
    SDL_RenderPresent(renderer_.get());
    return 0;
}

void SdlPlatform::windowSize(int& width, int& height) {
    width = SCREEN_WIDTH;
    height = SCREEN_HEIGHT;
    if (window_) SDL_GetWindowSize(window_.get(), &width, &height);
}

void SdlPlatform::messageBox(const char* text, const char* caption) {
    if (text == nullptr) text = "";
    if (caption == nullptr) caption = "";
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, window_.get()) != 0) {
        std::fprintf(stderr, "%s: %s\n", caption, text);
    }
}

void SdlPlatform::setCaption(const char* caption) {
    if (window_) SDL_SetWindowTitle(window_.get(), caption != nullptr ? caption : "");
}

bool SdlPlatform::translate(const void* event, Message& message) {
    const SDL_Event& sdlEvent = *static_cast<const SDL_Event*>(event);
    if (sdlEvent.type == SDL_KEYDOWN && sdlEvent.key.repeat == 0) {
        const int code = directInputKeyCode(sdlEvent.key.keysym.scancode);
        if (code > 0 && code < 256) pressedSincePoll_[static_cast<size_t>(code)] = true;
    }
    const bool taken = events_->translate(sdlEvent, message);
    // Leaving the foreground loses the keyboard until it is acquired again.
    if (!events_->focused()) acquired_ = false;
    return taken;
}

bool SdlPlatform::pollMessage(Message& message) {
    if (!videoStarted_) return false;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (translate(&event, message)) return true;
    }
    return false;
}

void SdlPlatform::waitMessage(Message& message) {
    if (videoStarted_) {
        SDL_Event event;
        while (SDL_WaitEvent(&event) != 0) {
            if (translate(&event, message)) return;
        }
    }
    // No event source (or it broke): nothing can arrive any more, so the loop ends.
    message = Message{MessageKind::Quit, 0, 0, 0};
}

int SdlPlatform::createKeyboard() {
    if (!window_) return 1;
    keyboardCreated_ = true;
    acquireKeyboard();
    return 0;
}

bool SdlPlatform::readKeyState(std::array<uint8_t, 256>& state) {
    state.fill(0);
    if (!keyboardCreated_ || !acquired_ || !events_->focused()) {
        pressedSincePoll_.fill(false);
        return false;
    }
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    fillKeyState(keys, count, state);
    for (size_t code = 0; code < pressedSincePoll_.size(); ++code) {
        if (pressedSincePoll_[code]) state[code] |= 0x80;
    }
    pressedSincePoll_.fill(false);
    return true;
}

void SdlPlatform::acquireKeyboard() { acquired_ = keyboardCreated_ && events_->focused(); }

void SdlPlatform::unacquireKeyboard() { acquired_ = false; }

std::unique_ptr<Platform> createSdlPlatform() { return std::make_unique<SdlPlatform>(); }
