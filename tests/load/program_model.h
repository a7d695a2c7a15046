#pragma once
// The program as far as it decides what the next script lines do, followed
// poll by poll, as the manual's input scripts section tells it (docs/manual/settings.md): every poll
// runs the script's next line, except that a mouse line waits for a mouse
// read. The program waits for input by reading the mouse and then testing
// for a key, reads a keystroke with a key test and a byte read for each of
// its bytes, and while a button is held or a fragment is marked it reads
// only the mouse. So a key is acted on a few polls after its line ran, and
// a mouse line that comes after two keys in a row is taken before the
// second of them is acted on.
#include <deque>
#include <string>

// Keystrokes as the program reads them: one ordinary byte, or a prefix byte
// (0 or 224) and a scan code.
struct Keystroke {
    bool extended = false;
    int code = 0;
};
inline constexpr int CODE_ESC = 27, CODE_ENTER = 13, CODE_SPACE = 32, CODE_PLUS = 43, CODE_MINUS = 45,
                     CODE_CAPITAL_F = 70;
inline constexpr int CODE_F4 = 62, CODE_F5 = 63, CODE_F10 = 68, CODE_INS = 82, CODE_DEL = 83;

struct Point {
    int x = 0;
    int y = 0;
};

// The mouse is held within x 0..639, y 0..199 on the 256-colour screen,
// and within the view's 0..398, 0..149 while a fragment is marked.
struct Limits {
    int max_x;
    int max_y;
};
inline constexpr Limits SCREEN_LIMITS{639, 199};
inline constexpr Limits BAND_LIMITS{398, 149};

enum class Screen { main, editor };
inline constexpr size_t SCREENS = 2;

// What the model expects a run to do; the program's files tell what it did.
struct RunForecast {
    int hand_offs = 0;  // F5 with a fragment (or before any F4)
    int editor_entries = 0;
    int f_in_editor = 0;
    int f10_in_editor = 0;
    int fragments_counted = 0;  // F4 on a band of at least 3 x 3 cells
    bool ends_by_esc = false;   // Esc on the main screen and a key at the closing message: status 0
};

class ProgramModel {
public:
    Screen screen() const { return screen_; }
    bool ended() const { return stage_ == Stage::ended; }
    bool closing() const { return stage_ == Stage::closing; }
    bool at_zoom_one() const { return zoom_steps_ == 0; }
    bool hand_off_possible() const { return fragment_count_ != 0; }
    bool marking() const { return stage_ == Stage::band_press || stage_ == Stage::band_drag; }
    const RunForecast& forecast() const { return forecast_; }

    // One script line: `key`, `type` or `byte` with its bytes, or `mouse`.
    void keys(const std::string& bytes) { offer(Line{false, bytes, 0, 0, 0}); }
    void mouse(int x, int y, int buttons) { offer(Line{true, {}, x, y, buttons}); }

    // Keystrokes in the buffer that the program has not begun to read.
    int pending_keystrokes() const;
    // The program once it has acted on every key it has been given.
    ProgramModel settled() const;
    // After the last line the program goes on with the keys still in its
    // buffer until none is left to take.
    void finish();

private:
    enum class Stage {
        start,          // the start-up report waits for a byte
        event_mouse,    // the event wait reads the mouse
        event_key,      // and tests for a key
        key_test,       // the key read tests again
        first_byte,     // and reads the key's bytes
        second_byte,
        release_first,  // a button went down: the read that places the event
        release_rest,   // the reads until the buttons go up
        band_press,     // a fragment is marked: the press that starts the band
        band_drag,      // the reads until its button goes up
        closing,        // the closing message waits for a byte
        ended,
    };
    struct Line {
        bool is_mouse;
        std::string bytes;
        int x, y, buttons;
    };

    void offer(const Line& line);
    void run(const Line& line);
    int take();
    void step();
    void clicked();
    void zoom_key(int code);
    void act(Keystroke k);
    void act_on_main(Keystroke k);
    void act_in_editor(Keystroke k);

    Screen screen_ = Screen::main;
    Stage stage_ = Stage::start;
    std::deque<char> buffer_;
    Point place_{38, 199};  // where the program puts the pointer at the start
    int buttons_ = 0;
    int zoom_steps_ = 0;       // zoom 2^steps
    int fragment_count_ = -1;  // -1 until the first counted fragment
    bool band_countable_ = false;
    Point event_place_;
    Point band_start_;
    RunForecast forecast_;
};
