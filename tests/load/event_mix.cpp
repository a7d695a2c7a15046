/*
 * Draws the load test's scripts: one seeded generator feeds run after run until the requested
 * number of lines is spent. A run is built step by step, with keys and mouse gestures mostly
 * picked from weighted tables for the screen the program should be on by then. Each line goes into
 * the script and then into a model of the program, whose state steers the next choice, so both
 * must be told the same events in the same order. Because the generator is shared, one draw added,
 * dropped or moved changes everything after it for a given seed.
 */
#include "event_mix.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <utility>

#include "project_random.h"

namespace {

// The name goes into the script and the code to the model, so both must mean the same key;
// otherwise the forecast parts from what the program does.
struct NamedKey {
    const char* name;
    Keystroke key;
};

// The sizes of these tables are the limits of random draws, so adding or removing a key also
// changes the scripts a seed gives.
constexpr std::array<NamedKey, 12> PAN_KEYS = {{
    {"Home", {true, 71}},      {"Up", {true, 72}},        {"PgUp", {true, 73}},      {"Left", {true, 75}},
    {"Right", {true, 77}},     {"End", {true, 79}},       {"Down", {true, 80}},      {"PgDn", {true, 81}},
    {"Ctrl+End", {true, 117}}, {"Ctrl+PgDn", {true, 118}}, {"Ctrl+Home", {true, 119}}, {"Ctrl+PgUp", {true, 132}},
}};
// Named keys that neither screen acts on.
constexpr std::array<NamedKey, 11> IDLE_KEYS = {{
    {"Tab", {false, 9}}, {"Backspace", {false, 8}}, {"F1", {true, 59}}, {"F2", {true, 60}},
    {"F3", {true, 61}},  {"F6", {true, 64}},        {"F7", {true, 65}}, {"F8", {true, 66}},
    {"F9", {true, 67}},  {"F11", {true, 133}},      {"F12", {true, 134}},
}};
constexpr std::string_view COLOUR_LETTERS = "RrGgBbIi";

// Mouse x runs two units to a pixel column, so 0..399 covers the view's 200 columns; y is one to
// one.
bool inside_view(Point p) { return p.x >= 0 && p.x <= 399 && p.y >= 0 && p.y <= 149; }

// A weight counts against the sum of its own table, and a weight of 0 takes the entry out.
struct Weighted {
    int weight;
    std::function<void()> action;
};

// Good for one run, since write() moves the script out at the end. model_ has been told every line
// written so far; ahead_ is a copy taken further, past the keys still waiting, and serves for
// choosing and counting only.
class RunWriter {
public:
    RunWriter(ProjectRandom& random, int budget) : random_(random), budget_(budget) {}

    // Takes one step at a time until the budget is used up or the program ends. Gestures finish
    // with the buttons up unless one of these two cuts them off, and either also stops the loop,
    // so a new step starts with no button held.
    RunPlan write()
    {
        // The start-up report waits for a key in the terminal.
        named(NamedKey{"Enter", {false, CODE_ENTER}}, EventKind::start_or_close);
        while (!full() && !model_.ended()) {
            // Keys are drawn for the screen they will reach, once the keys
            // before them are acted on. A mouse line is taken before all
            // but the first of the keys waiting, so while more than one
            // waits only keys or plain moves follow, which keep the order;
            // while a fragment is marked the keys wait for its band.
            ahead_ = model_.settled();
            // Keys still waiting can lead to the end before model_ itself has got there; a line
            // added now might not be read.
            if (ahead_.ended())
                break;
            // Three or more waiting keys get only a plain move, two get a move or one more key, so
            // the queue does not keep growing; with none or one a whole gesture may follow.
            const int pending = ahead_.marking() ? 0 : model_.pending_keystrokes();
            if (ahead_.closing())
                named(NamedKey{"Enter", {false, CODE_ENTER}}, EventKind::start_or_close);
            else if (pending >= 3 || (pending == 2 && random_.below(2) == 0))
                mouse(anywhere(), 0);
            else if (pending == 2)
                ahead_.screen() == Screen::main ? main_key() : editor_key_in_editor();
            else if (ahead_.screen() == Screen::main)
                main_screen_step();
            else
                editor_step();
        }
        // The forecast is read only after this call, which takes the model on past the last line;
        // no line is added to the script or the counts.
        model_.finish();
        RunPlan plan;
        plan.script = std::move(script_);
        plan.counts = counts_;
        plan.forecast = model_.forecast();
        return plan;
    }

private:
    bool full() const { return counts_.total >= budget_; }

    // A line once the program has ended would never run.
    bool line(const std::string& text, EventKind kind)
    {
        // The budget is checked for each line, not each gesture, so a gesture can be cut in the
        // middle but the total cannot pass the budget. Callers tell the model about a line only
        // when this returns true.
        if (full() || model_.ended())
            return false;
        // ahead_ is renewed once a step, so all lines of a gesture count for the screen the step
        // was chosen for.
        counts_.by_screen[static_cast<size_t>(ahead_.screen())][static_cast<size_t>(kind)] += 1;
        ++counts_.total;
        script_ += text;
        script_ += '\n';
        return true;
    }

    static std::string bytes_of(Keystroke k)
    {
        // Which prefix an extended key has makes no difference to the program.
        if (k.extended)
            return {'\0', static_cast<char>(k.code)};
        return std::string(1, static_cast<char>(k.code));
    }

    void named(const NamedKey& k, EventKind kind)
    {
        if (line(std::string("key ") + k.name, kind))
            model_.keys(bytes_of(k.key));
    }

    void typed(char c, EventKind kind)
    {
        if (line(std::string("type ") + c, kind))
            model_.keys(std::string(1, c));
    }

    void mouse(Point p, int buttons)
    {
        // The kind follows from the buttons before and after: 0 to 0 is a move, 0 to 1 a press, 1
        // to 3 a drag and 3 to 0 a release.
        EventKind kind = EventKind::mouse_move;
        if (buttons_ == 0 && buttons != 0)
            kind = EventKind::mouse_press;
        else if (buttons_ != 0 && buttons != 0)
            kind = EventKind::mouse_drag;
        else if (buttons_ != 0)
            kind = EventKind::mouse_release;
        if (!line("mouse " + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(buttons), kind))
            return;
        if (kind == EventKind::mouse_press)
            ++(inside_view(p) ? counts_.presses_inside_view : counts_.presses_outside_view);
        // Changed only after the line is accepted, and after the old value has served to find the
        // kind.
        buttons_ = buttons;
        model_.mouse(p.x, p.y, buttons);
    }

    // Picks one entry with a single draw and walks the table, taking each weight off. With weights
    // 5, 2, 1, 1 the draw is 0..8; a 6 is not below 5, becomes 1, and 1 is below 2, so the second
    // entry runs. At least one weight must be above 0.
    void choose(const std::vector<Weighted>& table)
    {
        int sum = 0;
        for (const Weighted& entry : table)
            sum += entry.weight;
        int pick = static_cast<int>(random_.below(static_cast<uint32_t>(sum)));
        for (const Weighted& entry : table) {
            if (pick < entry.weight) {
                entry.action();
                return;
            }
            pick -= entry.weight;
        }
    }

    // Places.
    Point in_view() { return {random_.between(0, 399), random_.between(0, 149)}; }
    Point outside_view()
    {
        // Either the strip right of the view or the one below it; the corner they share can come
        // from both. Braces work out their values from left to right, so x is drawn before y with
        // every compiler.
        if (random_.below(2) == 0)
            return {random_.between(400, 639), random_.between(0, 199)};
        return {random_.between(0, 639), random_.between(150, 199)};
    }
    Point anywhere()
    {
        // Now and then past the screen's edges: the driver holds the
        // pointer within its limits.
        if (random_.below(16) == 0)
            return {random_.between(-40, 700), random_.between(-30, 260)};
        return {random_.between(0, 639), random_.between(0, 199)};
    }
    Point in_image_area() { return {random_.between(0, 401), random_.between(0, 198)}; }
    Point on_panels() { return {random_.between(430, 639), random_.between(0, 199)}; }
    // The result is not held to the screen: 40 around x = 10 can give -30.
    Point near(Point p, int distance)
    {
        return {p.x + random_.between(-distance, distance), p.y + random_.between(-distance, distance)};
    }
    Point any_place()
    {
        switch (random_.below(3)) {
        case 0:
            return in_view();
        case 1:
            return outside_view();
        default:
            return anywhere();
        }
    }

    // Keys.
    void zoom_key()
    {
        switch (random_.below(3)) {
        case 0:
            typed('+', EventKind::zoom_key);
            break;
        case 1:
            typed('-', EventKind::zoom_key);
            break;
        default:
            named(NamedKey{"Space", {false, CODE_SPACE}}, EventKind::zoom_key);
            break;
        }
    }
    void pan_key() { named(PAN_KEYS[random_.below(PAN_KEYS.size())], EventKind::pan_key); }
    void view_key() { random_.below(3) == 0 ? zoom_key() : pan_key(); }
    void colour_letter() { typed(COLOUR_LETTERS[random_.below(COLOUR_LETTERS.size())], EventKind::colour_letter); }
    void f4() { named(NamedKey{"F4", {true, CODE_F4}}, EventKind::f4); }
    void f5() { named(NamedKey{"F5", {true, CODE_F5}}, EventKind::f5); }
    void enter() { named(NamedKey{"Enter", {false, CODE_ENTER}}, EventKind::enter); }
    void ins() { named(NamedKey{"Ins", {true, CODE_INS}}, EventKind::ins); }
    void del() { named(NamedKey{"Del", {true, CODE_DEL}}, EventKind::del); }
    void capital_f() { typed('F', EventKind::capital_f); }
    void f10() { named(NamedKey{"F10", {true, CODE_F10}}, EventKind::f10); }
    void esc() { named(NamedKey{"Esc", {false, CODE_ESC}}, EventKind::esc); }
    void editor_key()
    {
        switch (random_.below(6)) {
        case 0: colour_letter(); break;
        case 1: enter(); break;
        case 2: ins(); break;
        case 3: del(); break;
        case 4: capital_f(); break;
        default: f10(); break;
        }
    }
    void other_key()
    {
        switch (random_.below(4)) {
        case 0:
            named(IDLE_KEYS[random_.below(IDLE_KEYS.size())], EventKind::other_key);
            break;
        case 1: {
            // One ordinary byte, the prefixes and Esc left out: any CP866
            // character, control characters included.
            int byte = 0;
            // The starting 0 only forces the first draw. The byte may still be one that does
            // something, such as '+'; it is counted as another key, but the model gets the byte
            // itself.
            while (byte == 0 || byte == CODE_ESC || byte == 224)
                byte = random_.between(1, 255);
            if (line("byte " + std::to_string(byte), EventKind::other_key))
                model_.keys(bytes_of({false, byte}));
            break;
        }
        case 2: {
            // The script carries either prefix while the model is given the 0 form: "byte 224 72"
            // reaches it as 0 and 72, the same as Up.
            const int prefix = random_.below(2) == 0 ? 0 : 224;
            const int code = random_.between(0, 255);
            if (line("byte " + std::to_string(prefix) + " " + std::to_string(code), EventKind::other_key))
                model_.keys(bytes_of({true, code}));
            break;
        }
        default:
            typed("fqxz"[random_.below(4)], EventKind::other_key);
            break;
        }
    }

    // Mouse gestures.
    void click(Point p, int buttons = 1)
    {
        mouse(p, buttons);
        // One release in four lands up to 3 units away from the press in each direction.
        mouse(random_.below(4) == 0 ? near(p, 3) : p, 0);
    }
    void drag(Point from, Point to, int buttons)
    {
        mouse(from, buttons);
        // The points between divide the way evenly before near() shakes them. From (10, 10) to
        // (70, 40) in 2 steps they are (30, 20) and (50, 30). The product comes before the
        // division, as i / (steps + 1) alone would be 0 in whole numbers.
        const int steps = random_.between(1, 5);
        for (int i = 1; i <= steps; ++i) {
            const Point along{from.x + (to.x - from.x) * i / (steps + 1), from.y + (to.y - from.y) * i / (steps + 1)};
            mouse(near(along, 6), buttons);
        }
        mouse(to, 0);
    }
    // The draws are made one by one: the order in which a call's arguments
    // are worked out is the compiler's, and the same seed must give the
    // same script everywhere.
    void random_drag(int buttons)
    {
        const Point from = any_place();
        const Point to = any_place();
        drag(from, to, buttons);
    }
    void odd_buttons(Point p)
    {
        // Both buttons, the middle one, all three: the band stays put and
        // a click is still a click.
        mouse(p, random_.between(2, 7));
        // The buttons change from line to line but are not 0 before the last one, so the whole
        // gesture stays one press and one release.
        const int steps = random_.between(0, 3);
        for (int i = 0; i < steps; ++i) {
            const Point place = near(p, 40);
            mouse(place, random_.between(1, 7));
        }
        mouse(near(p, 40), 0);
    }
    void hold_with_keys(const std::function<void()>& some_key)
    {
        // Keys typed while a button is held wait until it goes up.
        const Point p = any_place();
        mouse(p, 1);
        const int keys = random_.between(1, 2);
        for (int i = 0; i < keys; ++i)
            some_key();
        mouse(near(p, 20), 1);
        mouse(near(p, 20), 0);
    }
    void mark_fragment()
    {
        // Space brings the view back to zoom 1; it is left out one time in five, so that marking
        // at other zooms is tried as well.
        if (!ahead_.at_zoom_one() && random_.below(5) != 0)
            named(NamedKey{"Space", {false, CODE_SPACE}}, EventKind::zoom_key);
        click(in_view());
        const Point from = in_view();
        Point to{from.x + random_.between(-220, 220), from.y + random_.between(-110, 110)};
        if (random_.below(6) == 0)
            to = anywhere();
        // One drag in eight uses button 2 instead of button 1.
        drag(from, to, random_.below(8) == 0 ? 2 : 1);
        if (random_.below(5) < 3)
            f4();
    }

    void main_key()
    {
        // Each entry writes a single key line, as write() needs when two keys are already waiting.
        choose({{5, [this] { view_key(); }}, {2, [this] { f4(); }}, {1, [this] { f5(); }}, {1, [this] { other_key(); }}});
    }
    void editor_key_in_editor()
    {
        choose({{6, [this] { colour_letter(); }}, {2, [this] { enter(); }}, {1, [this] { ins(); }},
                {1, [this] { del(); }}, {2, [this] { view_key(); }}});
    }

    void main_screen_step()
    {
        // Esc on the main screen ends the run; while a fragment is being
        // marked it would only wait in the buffer.
        const int esc_weight = ahead_.marking() ? 0 : 6;
        // With a hand-off possible the weights add up to 801, so Esc comes in under one step in a
        // hundred and runs tend to be long. F5 keeps a weight of 12 when there is nothing to hand
        // off, so that case is tried too.
        choose({
            {220, [this] { view_key(); }},
            {60, [this] { f4(); }},
            {ahead_.hand_off_possible() ? 60 : 12, [this] { f5(); }},
            {50, [this] { editor_key(); }},
            {25, [this] { other_key(); }},
            {esc_weight, [this] { esc(); }},
            {110, [this] { mouse(any_place(), 0); }},
            {60, [this] { click(in_view()); }},
            {35, [this] { click(outside_view()); }},
            {90, [this] { mark_fragment(); }},
            {45, [this] { random_drag(random_.below(6) == 0 ? 2 : 1); }},
            {20, [this] { odd_buttons(any_place()); }},
            {20, [this] { hold_with_keys([this] { main_key(); }); }},
        });
    }

    void editor_step()
    {
        // The place of the last image or panel click is kept, so that a later step can click the
        // very same spot again; before the first such click it is a place on the panels.
        choose({
            {220, [this] { colour_letter(); }},
            {70, [this] { enter(); }},
            {30, [this] { ins(); }},
            {30, [this] { del(); }},
            {30, [this] { capital_f(); }},
            {20, [this] { f10(); }},
            {10, [this] { esc(); }},
            {80, [this] { view_key(); }},
            {20, [this] { random_.below(2) == 0 ? f4() : f5(); }},
            {10, [this] { other_key(); }},
            {50, [this] { mouse(any_place(), 0); }},
            {80, [this] { last_click_ = in_image_area(); click(last_click_); }},
            {140, [this] { last_click_ = on_panels(); click(last_click_); }},
            {50, [this] { click(last_click_); }},
            {40, [this] { random_drag(1); }},
            {15, [this] { odd_buttons(on_panels()); }},
            {15, [this] { hold_with_keys([this] { editor_key_in_editor(); }); }},
        });
    }

    ProjectRandom& random_;
    int budget_;
    ProgramModel model_;
    ProgramModel ahead_;  // model_ settled, when the next step is chosen
    std::string script_;
    EventCounts counts_;
    int buttons_ = 0;  // as the script last set them
    Point last_click_{500, 40};
};

}  // namespace

const char* event_kind_name(EventKind kind)
{
    // The names stand in the order of EventKind. A name too many does not compile, but one too few
    // leaves a null pointer at the end.
    static constexpr std::array<const char*, EVENT_KINDS> NAMES = {
        "start/close key", "zoom key", "pan key", "F4", "F5", "R/G/B/I letter", "Enter", "Ins", "Del",
        "F", "F10", "Esc", "other key", "mouse move", "mouse press", "mouse drag", "mouse release",
    };
    return NAMES[static_cast<size_t>(kind)];
}

int EventCounts::of(EventKind kind) const
{
    // Names the two screens one by one, unlike add(), which loops over SCREENS; a further screen
    // would have to be added here.
    return by_screen[0][static_cast<size_t>(kind)] + by_screen[1][static_cast<size_t>(kind)];
}

void EventCounts::add(const EventCounts& other)
{
    for (size_t s = 0; s < SCREENS; ++s)
        for (size_t k = 0; k < EVENT_KINDS; ++k)
            by_screen[s][k] += other.by_screen[s][k];
    presses_inside_view += other.presses_inside_view;
    presses_outside_view += other.presses_outside_view;
    total += other.total;
}

std::vector<RunPlan> plan_load_runs(uint64_t seed, int total_events)
{
    ProjectRandom random(seed);
    std::vector<RunPlan> runs;
    int remaining = total_events;
    while (remaining > 0) {
        // A rest of under 100 lines joins this run: with 950 left and 900 drawn the budget becomes
        // 950, while 1000 left and 900 drawn leaves a last run of 100.
        int budget = std::min(remaining, random.between(300, 900));
        if (remaining - budget < 100)
            budget = remaining;
        // Now and then a run whose F5 does not run the categoriser: its
        // editor works on the tavro.pr1 an earlier run left.
        const bool without_categoriser = !runs.empty() && random.below(6) == 0;
        // The first run always has the categoriser, as no earlier run has left a file, and it
        // skips that draw altogether.
        std::vector<std::string> arguments;
        if (without_categoriser || random.below(3) == 0) {
            // A start position, outside the image as often as not.
            arguments.push_back(std::to_string(random.between(-50, 1400)));
            arguments.push_back(std::to_string(random.between(-50, 1000)));
        }
        if (without_categoriser) {
            // Arguments go by position, x, y and zoom before the mode, so a run with C must also
            // have a start position.
            arguments.push_back("1");
            arguments.push_back("C");
        }
        RunPlan plan = RunWriter(random, budget).write();
        plan.arguments = std::move(arguments);
        plan.without_categoriser = without_categoriser;
        // Takes off the lines really written: when Esc ends a run early, the rest of its budget
        // goes to later runs.
        remaining -= plan.counts.total;
        runs.push_back(std::move(plan));
    }
    return runs;
}
