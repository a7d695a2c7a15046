#include "pick_loop.h"

#include <algorithm>

#include "colour_clamps.h"
#include "display.h"
#include "handoff_state.h"
#include "input.h"

namespace {

bool listed(std::span<const int16_t> keys, int16_t code) { return std::ranges::find(keys, code) != keys.end(); }

}  // namespace

const ColourStep* find_colour_step(int16_t code)
{
    const auto step = std::ranges::find(COLOUR_STEPS, code, &ColourStep::code);
    return step == COLOUR_STEPS.end() ? nullptr : &*step;
}

float stepped_component(float value, float step)
{
    // The lower bound first, then the upper one; the sum stays a 32-bit
    // real, so a component of 100.5 goes to 104.5.
    return static_cast<float>(float_min(static_cast<float>(float_max(value + step, 0.0f)), 255.0f));
}

void apply_colour_step(RgbColour& colour, const ColourStep& step)
{
    // Only the components the key names move: a component outside 0..255
    // from an etalon file stays as it is until its own key is pressed.
    if (step.r)
        colour.r = stepped_component(colour.r, step.step);
    if (step.g)
        colour.g = stepped_component(colour.g, step.step);
    if (step.b)
        colour.b = stepped_component(colour.b, step.step);
}

void draw_selection_frame(int colour_register, const SwatchCell& cell, int16_t cell_size)
{
    const int left = cell.left, top = cell.top, s = cell_size;
    hide_mouse_cursor();
    set_draw_colour(colour_register);
    draw_rectangle(2, left, top, left + s - 1, top + s - 1);
    draw_rectangle(2, left + 1, top + 1, left + s - 2, top + s - 2);
    show_mouse_cursor();
}

int32_t pick_swatch(std::span<const int16_t> registers, int16_t selected, std::span<RgbColour> colours,
                    std::span<const SwatchCell> cells, uint32_t highlight_colour, int16_t highlight_position,
                    int16_t cell_size, bool editing)
{
    const bool has_selection = selected >= 0 && static_cast<size_t>(selected) < registers.size() &&
                               static_cast<size_t>(selected) < colours.size() &&
                               static_cast<size_t>(selected) < cells.size();
    const size_t index = has_selection ? static_cast<size_t>(selected) : 0;
    const int highlight_register =
        palette_order.indices[static_cast<size_t>(std::clamp<int16_t>(highlight_position, 0, 255))];

    for (;;) {
        set_colour_register(highlight_register, highlight_colour);
        if (has_selection)
            draw_selection_frame(highlight_register, cells[index], cell_size);

        InputEvent event;
        wait_input_event(event);

        // The swatch's own colour, a changed one included, goes into its
        // register only now, as the next event arrives; the frame drawn in
        // that register then merges into the swatch.
        if (has_selection) {
            set_colour_register(registers[index], register_value(colours[index]));
            draw_selection_frame(registers[index], cells[index], cell_size);
        }

        if (event.kind == KIND_ORDINARY_KEY) {
            if (listed(PICK_ORDINARY_KEYS, event.code))
                return event.code;
            const ColourStep* step = find_colour_step(event.code);
            if (step && editing && has_selection)
                apply_colour_step(colours[index], *step);
        } else if (event.kind == KIND_EXTENDED_KEY) {
            if (listed(PICK_EXTENDED_KEYS, event.code))
                return event.code;
        } else if (event.kind >= MOUSE_EVENT_BASE) {
            return mouse_pick_result(event.code - MOUSE_EVENT_BASE, event.kind - MOUSE_EVENT_BASE);
        }
    }
}
