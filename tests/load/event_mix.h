#pragma once
// The load test's random input: runs of input-script lines, one key or
// mouse event a line, drawn with weights that suit the screen the program
// will be on when it takes them. A model of the program follows every line
// (program_model.h), so that the main screen's keys and the editor's keys
// reach the screen they are meant for, and a run's script stops where Esc
// on the main screen ends the program.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "program_model.h"

enum class EventKind {
    start_or_close,  // the key at the start-up report and at the closing message
    zoom_key,
    pan_key,
    f4,
    f5,
    colour_letter,  // R r G g B b I i
    enter,
    ins,
    del,
    capital_f,
    f10,
    esc,
    other_key,  // keys neither screen uses, raw bytes, extended codes of no key
    mouse_move,
    mouse_press,
    mouse_drag,  // buttons held (or changed while held) at a new place
    mouse_release,
};
inline constexpr size_t EVENT_KINDS = 17;
const char* event_kind_name(EventKind kind);

struct EventCounts {
    // By the screen the program will be on when it takes the line.
    std::array<std::array<int, EVENT_KINDS>, SCREENS> by_screen{};
    int presses_inside_view = 0;  // mouse x 0..399, y 0..149
    int presses_outside_view = 0;
    int total = 0;

    int of(EventKind kind) const;
    void add(const EventCounts& other);
};

struct RunPlan {
    std::vector<std::string> arguments;  // after the image name
    bool without_categoriser = false;    // MODE C: F5 opens the editor on the tavro.pr1 there is
    std::string script;
    EventCounts counts;
    RunForecast forecast;
};

// Splits `total_events` script lines over runs of a few hundred, every line
// drawn from `seed`; the same seed gives the same runs.
std::vector<RunPlan> plan_load_runs(uint64_t seed, int total_events);
