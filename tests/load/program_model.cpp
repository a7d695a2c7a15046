#include "program_model.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int MOST_ZOOM_STEPS_IN = 4;   // zoom 16
constexpr int MOST_ZOOM_STEPS_OUT = 7;  // zoom 1/128
constexpr int FRAGMENT_CAPACITY = 10;

bool is_prefix(int byte) { return byte == 0 || byte == 224; }

}  // namespace

int ProgramModel::pending_keystrokes() const
{
    int count = 0;
    for (size_t i = stage_ == Stage::second_byte ? 1 : 0; i < buffer_.size(); ++i, ++count)
        if (is_prefix(static_cast<unsigned char>(buffer_[i])))
            ++i;
    return count;
}

ProgramModel ProgramModel::settled() const
{
    ProgramModel later = *this;
    later.finish();
    return later;
}

void ProgramModel::finish()
{
    for (int idle = 0; stage_ != Stage::ended && idle < 16; ++idle) {
        const size_t waiting = buffer_.size();
        step();
        if (buffer_.size() != waiting)
            idle = 0;
    }
}

// Polls until the line has run, or the run has ended: a mouse line at a
// key wait with nothing in the buffer would wait for ever, and the program
// ends the run as stuck.
void ProgramModel::offer(const Line& line)
{
    while (stage_ != Stage::ended) {
        const bool key_wait = stage_ == Stage::start || stage_ == Stage::first_byte ||
                              stage_ == Stage::second_byte || stage_ == Stage::closing;
        const bool mouse_read = !key_wait && stage_ != Stage::event_key && stage_ != Stage::key_test;
        const bool runs = !line.is_mouse || mouse_read;
        if (!runs && key_wait && buffer_.empty()) {
            stage_ = Stage::ended;
            return;
        }
        if (runs)
            run(line);
        step();
        if (runs)
            return;
    }
}

void ProgramModel::run(const Line& line)
{
    if (!line.is_mouse) {
        buffer_.insert(buffer_.end(), line.bytes.begin(), line.bytes.end());
        return;
    }
    const Limits limits = marking() ? BAND_LIMITS : SCREEN_LIMITS;
    place_ = {std::clamp(line.x, 0, limits.max_x), std::clamp(line.y, 0, limits.max_y)};
    buttons_ = line.buttons & 7;
}

int ProgramModel::take()
{
    const int byte = static_cast<unsigned char>(buffer_.front());
    buffer_.pop_front();
    return byte;
}

// What the program does after the poll of its stage.
void ProgramModel::step()
{
    switch (stage_) {
    case Stage::start:
        if (!buffer_.empty()) {
            take();
            stage_ = Stage::event_mouse;
        }
        break;
    case Stage::event_mouse:
        stage_ = buttons_ != 0 ? Stage::release_first : Stage::event_key;
        break;
    case Stage::event_key:
        stage_ = buffer_.empty() ? Stage::event_mouse : Stage::key_test;
        break;
    case Stage::key_test:
        stage_ = Stage::first_byte;
        break;
    case Stage::first_byte:
        if (!buffer_.empty()) {
            const int byte = take();
            if (is_prefix(byte))
                stage_ = Stage::second_byte;
            else
                act({false, byte});
        }
        break;
    case Stage::second_byte:
        if (!buffer_.empty())
            act({true, take()});
        break;
    case Stage::release_first:
        event_place_ = place_;
        if (buttons_ == 0)
            clicked();
        else
            stage_ = Stage::release_rest;
        break;
    case Stage::release_rest:
        if (buttons_ == 0)
            clicked();
        break;
    case Stage::band_press:
        if (buttons_ != 0) {
            band_start_ = place_;
            stage_ = Stage::band_drag;
        }
        break;
    case Stage::band_drag:
        if (buttons_ == 0) {
            const int width = std::abs(place_.x - band_start_.x), height = std::abs(place_.y - band_start_.y);
            // F4 counts the cells inside the band's border: at least three
            // screen columns (six mouse units) and three rows.
            band_countable_ = (width >> 1) >= 3 && height >= 3;
            stage_ = Stage::event_mouse;
        }
        break;
    case Stage::closing:
        if (!buffer_.empty()) {
            take();
            stage_ = Stage::ended;
            forecast_.ends_by_esc = true;
        }
        break;
    case Stage::ended:
        break;
    }
}

void ProgramModel::clicked()
{
    stage_ = Stage::event_mouse;
    // A click in the view at zoom 1 arms the selection; the driver then
    // holds the pointer within the view until the band is drawn.
    if (screen_ == Screen::main && at_zoom_one() && event_place_.x / 2 <= 199 && event_place_.y <= 149) {
        stage_ = Stage::band_press;
        band_countable_ = false;
        place_ = {std::min(place_.x, BAND_LIMITS.max_x), std::min(place_.y, BAND_LIMITS.max_y)};
    }
}

void ProgramModel::zoom_key(int code)
{
    if (code == CODE_SPACE)
        zoom_steps_ = 0;
    else if (code == CODE_PLUS)
        zoom_steps_ = std::min(zoom_steps_ + 1, MOST_ZOOM_STEPS_IN);
    else
        zoom_steps_ = std::max(zoom_steps_ - 1, -MOST_ZOOM_STEPS_OUT);
}

void ProgramModel::act(Keystroke k)
{
    stage_ = Stage::event_mouse;
    if (screen_ == Screen::main)
        act_on_main(k);
    else
        act_in_editor(k);
}

void ProgramModel::act_on_main(Keystroke k)
{
    if (!k.extended) {
        if (k.code == CODE_ESC)
            stage_ = Stage::closing;
        else if (k.code == CODE_SPACE || k.code == CODE_PLUS || k.code == CODE_MINUS)
            zoom_key(k.code);
        return;
    }
    if (k.code == CODE_F4 && band_countable_) {
        // The band is used up, and past the capacity the fragment is
        // refused.
        band_countable_ = false;
        if (fragment_count_ == -1)
            fragment_count_ = 0;
        if (fragment_count_ < FRAGMENT_CAPACITY) {
            ++fragment_count_;
            ++forecast_.fragments_counted;
        }
    } else if (k.code == CODE_F5 && fragment_count_ != 0) {
        // Before the first F4 the whole image is handed over, every time.
        ++forecast_.hand_offs;
        ++forecast_.editor_entries;
        screen_ = Screen::editor;
        if (fragment_count_ != -1)
            fragment_count_ = 0;
    }
}

void ProgramModel::act_in_editor(Keystroke k)
{
    if (!k.extended) {
        if (k.code == CODE_ESC)
            screen_ = Screen::main;
        else if (k.code == CODE_SPACE || k.code == CODE_PLUS || k.code == CODE_MINUS)
            zoom_key(k.code);
        else if (k.code == CODE_CAPITAL_F)
            ++forecast_.f_in_editor;
        return;
    }
    if (k.code == CODE_F10) {
        ++forecast_.f10_in_editor;
        screen_ = Screen::main;
    }
}
