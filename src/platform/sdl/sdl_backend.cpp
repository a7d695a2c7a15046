#include "sdl_backend.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

#include "cp866.h"
#include "keyboard.h"
#include "mouse_driver.h"
#include "platform.h"
#include "rgb666.h"
#include "sdl_keymap.h"
#include "sdl_letterbox.h"
#include "video_adapter.h"

namespace {

constexpr uint32_t OPAQUE_BLACK = 0xFF000000;
constexpr int DEFAULT_REFRESH_INTERVAL_MS = 16;
// Used when the desktop does not tell its size.
constexpr int FALLBACK_DESKTOP_WIDTH = 1024;
constexpr int FALLBACK_DESKTOP_HEIGHT = 768;
constexpr int MINIMUM_WINDOW_WIDTH = 320;
constexpr int MINIMUM_WINDOW_HEIGHT = 240;

void set_hints()
{
    // A compositor left on keeps the desktop smooth; the window does not
    // need to bypass it.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Ctrl+C in the terminal ends the program as it always did, rather than
    // becoming a quit event that only the next input poll would see.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The program spends most of its time waiting for a key; the screen
    // saver may come on meanwhile.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
}

// libwayland prints "error: XDG_RUNTIME_DIR is invalid or not set in the
// environment." of its own when it cannot tell where a compositor's socket
// would be. Without that folder, and without a WAYLAND_DISPLAY given as a
// full path, there is no Wayland display to reach, so SDL is not sent to
// look for one: the program's own words on the missing display are then
// all the user reads. A driver the user names stands.
void leave_out_unreachable_wayland()
{
    const char* socket = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const bool reachable = (socket && socket[0] == '/') || (runtime && runtime[0] == '/');
    if (std::getenv("SDL_VIDEODRIVER") || reachable) {
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        return;
    }
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string_view name = SDL_GetVideoDriver(i);
        if (name == "wayland")
            continue;
        if (!drivers.empty())
            drivers += ',';
        drivers += name;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

uint16_t modifier_bit(SDL_Scancode scancode)
{
    switch (scancode) {
    case SDL_SCANCODE_LSHIFT: return KMOD_LSHIFT;
    case SDL_SCANCODE_RSHIFT: return KMOD_RSHIFT;
    case SDL_SCANCODE_LCTRL: return KMOD_LCTRL;
    case SDL_SCANCODE_RCTRL: return KMOD_RCTRL;
    case SDL_SCANCODE_LALT: return KMOD_LALT;
    case SDL_SCANCODE_RALT: return KMOD_RALT;
    default: return 0;
    }
}

int button_bit(uint8_t button)
{
    switch (button) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    default: return 0;
    }
}

uint32_t argb_of_register(uint32_t value)
{
    const Rgb666 colour = Rgb666::unpack(value);
    return OPAQUE_BLACK | static_cast<uint32_t>(widen_6_to_8(colour.r)) << 16 |
           static_cast<uint32_t>(widen_6_to_8(colour.g)) << 8 | widen_6_to_8(colour.b);
}

}  // namespace

SdlWindowBackend::~SdlWindowBackend()
{
    close();
    if (started_video_)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlWindowBackend::reach(std::string& error)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        return true;
    set_hints();
    leave_out_unreachable_wayland();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start the video output: ") + SDL_GetError();
        return false;
    }
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool shows_nothing = driver == "offscreen" || driver == "dummy";
    if (shows_nothing && (!asked || std::string_view(asked).find(driver) == std::string_view::npos)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        error = "no display to show it on (DISPLAY and WAYLAND_DISPLAY are unset or unreachable; SDL found only its " +
                driver + " driver, which shows nothing)";
        return false;
    }
    started_video_ = true;
    return true;
}

bool SdlWindowBackend::open(int width, int height, std::string& error)
{
    if (width <= 0 || height <= 0) {
        error = "cannot open a window for a screen of " + std::to_string(width) + " x " + std::to_string(height);
        return false;
    }
    if (!reach(error))
        return false;
    if (!window_ && !create_window(width, error)) {
        close();
        return false;
    }
    if (!screen_ || width != width_ || height != height_) {
        width_ = width;
        height_ = height;
        if (!create_screen_texture(error)) {
            close();
            return false;
        }
    }
    draw();
    return true;
}

bool SdlWindowBackend::create_window(int width, std::string& error)
{
    SDL_Rect usable{0, 0, FALLBACK_DESKTOP_WIDTH, FALLBACK_DESKTOP_HEIGHT};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
        usable = {0, 0, FALLBACK_DESKTOP_WIDTH, FALLBACK_DESKTOP_HEIGHT};
    const WindowSize size = window_size_for_screen(width, usable.w, usable.h);
    window_.reset(SDL_CreateWindow("tavro", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
                                   SDL_WINDOW_RESIZABLE));
    if (!window_) {
        error = std::string("cannot open the window: ") + SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(window_.get(), MINIMUM_WINDOW_WIDTH, MINIMUM_WINDOW_HEIGHT);

    constexpr std::array<Uint32, 3> renderer_kinds = {SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC,
                                                      SDL_RENDERER_ACCELERATED, SDL_RENDERER_SOFTWARE};
    for (const Uint32 flags : renderer_kinds) {
        renderer_.reset(SDL_CreateRenderer(window_.get(), -1, flags));
        if (renderer_)
            break;
    }
    if (!renderer_) {
        error = std::string("cannot draw into the window: ") + SDL_GetError();
        return false;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_.get(), &info) == 0) {
        render_targets_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
        max_texture_size_ = std::min(info.max_texture_width, info.max_texture_height);
    }

    // The program draws its own mouse cursor into the frame.
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();
    note_refresh_rate();
    release_all();
    return true;
}

bool SdlWindowBackend::create_screen_texture(std::string& error)
{
    scaled_.reset();
    scaled_factor_ = 0;
    screen_.reset(
        SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width_, height_));
    if (!screen_) {
        error = std::string("cannot make the screen texture: ") + SDL_GetError();
        return false;
    }
    SDL_SetTextureScaleMode(screen_.get(), SDL_ScaleModeNearest);
    // A new size starts black; the same size (a lost device) keeps the frame.
    const size_t pixel_count = static_cast<size_t>(width_) * height_;
    if (colours_.size() != pixel_count)
        colours_.assign(pixel_count, OPAQUE_BLACK);
    upload_frame();
    redraw_pending_ = true;
    return true;
}

void SdlWindowBackend::present(const FrameView& frame)
{
    if (!renderer_ || frame.pixels == nullptr || frame.width <= 0 || frame.height <= 0)
        return;
    if (frame.width != width_ || frame.height != height_) {
        width_ = frame.width;
        height_ = frame.height;
        std::string ignored;
        if (!create_screen_texture(ignored))
            return;
    }
    // Indices beyond the registers given (a 16-colour frame) show black.
    std::array<uint32_t, 256> palette;
    palette.fill(OPAQUE_BLACK);
    const int register_count = frame.registers ? std::clamp(frame.register_count, 0, 256) : 0;
    for (int i = 0; i < register_count; ++i)
        palette[i] = argb_of_register(frame.registers[i]);
    for (size_t i = 0; i < colours_.size(); ++i)
        colours_[i] = palette[frame.pixels[i]];
    upload_frame();
    draw();
}

void SdlWindowBackend::upload_frame()
{
    if (screen_)
        SDL_UpdateTexture(screen_.get(), nullptr, colours_.data(), width_ * static_cast<int>(sizeof(uint32_t)));
}

void SdlWindowBackend::draw()
{
    if (!renderer_ || !screen_)
        return;
    int output_width = 0, output_height = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &output_width, &output_height);
    const LetterboxRect picture = letterbox_rect(output_width, output_height);

    // Blown up by a whole factor with sharp pixels first, the last uneven
    // step to the 4:3 rectangle is smoothed: pixels stay square-edged
    // without rows of uneven height.
    SDL_Texture* source = screen_.get();
    if (render_targets_) {
        int factor = integer_scale_to_fit(width_, height_, picture.width, picture.height);
        if (max_texture_size_ > 0)
            factor = std::max(1, std::min({factor, max_texture_size_ / width_, max_texture_size_ / height_}));
        if (factor != scaled_factor_) {
            scaled_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                            width_ * factor, height_ * factor));
            if (scaled_)
                SDL_SetTextureScaleMode(scaled_.get(), SDL_ScaleModeLinear);
            scaled_factor_ = factor;
        }
        if (scaled_ && SDL_SetRenderTarget(renderer_.get(), scaled_.get()) == 0) {
            SDL_RenderCopy(renderer_.get(), screen_.get(), nullptr, nullptr);
            SDL_SetRenderTarget(renderer_.get(), nullptr);
            source = scaled_.get();
        }
    }
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    SDL_RenderClear(renderer_.get());
    const SDL_Rect target{picture.x, picture.y, picture.width, picture.height};
    SDL_RenderCopy(renderer_.get(), source, nullptr, &target);
    SDL_RenderPresent(renderer_.get());
    redraw_pending_ = false;
}

void SdlWindowBackend::note_refresh_rate()
{
    refresh_interval_ms_ = DEFAULT_REFRESH_INTERVAL_MS;
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_.get());
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        refresh_interval_ms_ = std::max(1, 1000 / mode.refresh_rate);
}

int SdlWindowBackend::refresh_interval_ms() const { return window_ ? refresh_interval_ms_ : 0; }

bool SdlWindowBackend::pump(int wait_ms)
{
    if (!window_)
        return false;
    SDL_Event event;
    bool got = SDL_PollEvent(&event) != 0;
    if (!got && wait_ms > 0)
        got = SDL_WaitEventTimeout(&event, wait_ms) != 0;
    bool handled = false;
    while (got) {
        handled = handle(event) || handled;
        got = SDL_PollEvent(&event) != 0;
    }
    if (redraw_pending_)
        draw();
    return handled;
}

bool SdlWindowBackend::handle(const SDL_Event& event)
{
    // SDL sends a key's text as the event right after the key; only that
    // one may be dropped, or text typed through an input method (which comes
    // without a key event) could be lost.
    const bool text_of_last_key = drop_next_text_;
    drop_next_text_ = false;
    // A scripted run takes its keys and pointer from the script alone; the
    // window still answers to being closed, exposed or resized.
    const bool input_event = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP ||
                             event.type == SDL_TEXTINPUT || event.type == SDL_MOUSEMOTION ||
                             event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP;
    if (input_event && platform_scripted())
        return false;
    switch (event.type) {
    case SDL_QUIT: platform_exit(0);
    case SDL_WINDOWEVENT: handle_window_event(event.window); return true;
    case SDL_KEYDOWN: key_down(event.key); return true;
    case SDL_KEYUP:
        modifiers_ = static_cast<uint16_t>(modifiers_ & ~modifier_bit(event.key.keysym.scancode));
        return true;
    case SDL_TEXTINPUT:
        if (!text_of_last_key)
            text_input(event.text.text);
        return true;
    case SDL_MOUSEMOTION: pointer_at(event.motion.x, event.motion.y); return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        pointer_at(event.button.x, event.button.y);
        const int bit = button_bit(event.button.button);
        buttons_ = event.type == SDL_MOUSEBUTTONDOWN ? buttons_ | bit : buttons_ & ~bit;
        mouse_buttons_changed(buttons_);
        return true;
    }
    case SDL_RENDER_TARGETS_RESET: redraw_pending_ = true; return false;
    case SDL_RENDER_DEVICE_RESET: {
        // The textures are gone with the device; the kept frame brings the
        // picture back.
        std::string ignored;
        if (renderer_)
            create_screen_texture(ignored);
        return false;
    }
    default: return false;
    }
}

void SdlWindowBackend::handle_window_event(const SDL_WindowEvent& event)
{
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE: platform_exit(0);
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // Keys and buttons let go elsewhere never come back as releases.
        release_all();
        break;
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: note_refresh_rate(); break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED: redraw_pending_ = true; break;
    default: break;
    }
}

void SdlWindowBackend::key_down(const SDL_KeyboardEvent& event)
{
    const SDL_Scancode scancode = event.keysym.scancode;
    if (const uint16_t bit = modifier_bit(scancode)) {
        modifiers_ = static_cast<uint16_t>(modifiers_ | bit);
        return;
    }
    // NumLock is a state of the keyboard, not a key held: SDL knows it.
    const bool num_lock = (event.keysym.mod & KMOD_NUM) != 0;
    const KeyBytes key = key_bytes_for_scancode(scancode, modifiers_, num_lock);
    if (key.count == 1)
        keyboard_push_byte(key.bytes[0]);
    else if (key.count == 2)
        keyboard_push_extended(key.bytes[0], key.bytes[1]);
    // A key gives one code only. SDL may follow a key with Ctrl or Alt held
    // (or one that has answered already) by its character as text; that
    // text is not taken.
    drop_next_text_ = key.count > 0 || (modifiers_ & (KMOD_CTRL | KMOD_ALT)) != 0;
}

void SdlWindowBackend::text_input(const char* utf8)
{
    const std::string_view text(utf8);
    for (size_t at = 0; at < text.size();) {
        const Utf8Step step = decode_utf8(text, at);
        if (step.length == 0)
            break;
        at += step.length;
        if (!step.ok)
            continue;
        // Characters without a byte in the code page cannot be typed; the
        // control bytes come from the keys themselves.
        const int byte = unicode_to_cp866(step.code_point);
        if (byte >= 0x20 && byte != 0x7F)
            keyboard_push_byte(static_cast<uint8_t>(byte));
    }
}

void SdlWindowBackend::pointer_at(int window_x, int window_y)
{
    int window_width = 0, window_height = 0;
    SDL_GetWindowSize(window_.get(), &window_width, &window_height);
    const MouseExtent extent = mouse_extent_for_mode(video.mode);
    const VirtualPoint point = window_to_virtual(window_x, window_y, letterbox_rect(window_width, window_height),
                                                 width_, height_, extent.width, extent.height);
    mouse_pointer_moved(point.x, point.y);
}

void SdlWindowBackend::release_all()
{
    modifiers_ = 0;
    drop_next_text_ = false;
    buttons_ = 0;
    mouse_buttons_changed(0);
}

void SdlWindowBackend::close()
{
    if (window_) {
        SDL_StopTextInput();
        SDL_ShowCursor(SDL_ENABLE);
        release_all();
    }
    scaled_.reset();
    screen_.reset();
    renderer_.reset();
    window_.reset();
    scaled_factor_ = 0;
    render_targets_ = false;
    max_texture_size_ = 0;
    width_ = 0;
    height_ = 0;
    colours_.clear();
    redraw_pending_ = false;
}

std::unique_ptr<DisplayBackend> make_sdl_window_backend() { return std::make_unique<SdlWindowBackend>(); }
