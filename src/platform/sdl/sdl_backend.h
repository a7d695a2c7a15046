#pragma once
// The display in a window of its own, through SDL2: the frame stretched to
// the 4:3 of the old monitor, keys and text into the keyboard buffer, the
// pointer and buttons into the mouse driver.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display_backend.h"

struct SdlDestroyer {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
    void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
    void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};

class SdlWindowBackend : public DisplayBackend {
public:
    SdlWindowBackend() = default;
    SdlWindowBackend(const SdlWindowBackend&) = delete;
    SdlWindowBackend& operator=(const SdlWindowBackend&) = delete;
    ~SdlWindowBackend() override;

    // Starts SDL's video. A driver that shows nothing (offscreen, dummy),
    // which SDL falls back on when there is no display, is refused unless
    // SDL_VIDEODRIVER asks for it by name.
    bool reach(std::string& error) override;
    bool open(int width, int height, std::string& error) override;
    void present(const FrameView& frame) override;
    bool pump(int wait_ms) override;
    int refresh_interval_ms() const override;
    void close() override;

    // The window while open, else null.
    SDL_Window* window() const { return window_.get(); }

private:
    bool create_window(int width, std::string& error);
    bool create_screen_texture(std::string& error);
    void upload_frame();
    void draw();
    void note_refresh_rate();
    bool handle(const SDL_Event& event);
    void handle_window_event(const SDL_WindowEvent& event);
    void key_down(const SDL_KeyboardEvent& event);
    void text_input(const char* utf8);
    void pointer_at(int window_x, int window_y);
    void release_all();

    // Members in the order SDL wants them made; destroyed the other way round.
    std::unique_ptr<SDL_Window, SdlDestroyer> window_;
    std::unique_ptr<SDL_Renderer, SdlDestroyer> renderer_;
    std::unique_ptr<SDL_Texture, SdlDestroyer> screen_;  // the frame, one texel a pixel
    std::unique_ptr<SDL_Texture, SdlDestroyer> scaled_;  // the frame blown up by a whole factor
    int scaled_factor_ = 0;
    bool render_targets_ = false;  // whether the renderer can draw into a texture
    int max_texture_size_ = 0;     // 0: no limit given
    bool started_video_ = false;

    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> colours_;  // the last frame, ARGB, kept to redraw without the caller
    bool redraw_pending_ = false;
    int refresh_interval_ms_ = 0;

    uint16_t modifiers_ = 0;  // SDL_Keymod bits of the Shift, Ctrl and Alt keys held
    bool drop_next_text_ = false;  // the key just handled has answered; its text is not wanted
    int buttons_ = 0;
};

std::unique_ptr<DisplayBackend> make_sdl_window_backend();
