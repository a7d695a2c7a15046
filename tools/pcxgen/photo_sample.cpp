#include "project_random.h"
#include "sample_images.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// A sine-like wave made of two parabolas, period 1, range [-1, 1], with a continuous slope.
// Plain arithmetic rather than std::sin keeps the picture identical on every C library.
static double smooth_wave(double t)
{
    const double u = t - std::floor(t);
    const double v = u < 0.5 ? 2.0 * u : 2.0 * u - 1.0;
    const double hump = 4.0 * v * (1.0 - v);
    return u < 0.5 ? hump : -hump;
}

struct PhotoPlan {
    uint64_t noise_key = 0;
    // The brightness is a sum of separable parts: column_base[x] + row_base(y), plus
    // column_swing[x] * row_swing(y) so that the gradients are not a plain plaid.
    std::vector<double> column_base;
    std::vector<double> column_swing;
    double row_period[2] = {};
    double row_phase[3] = {};
    double height = 1.0;
};

SampleSource make_photo_source(int width, int height, uint64_t seed)
{
    ProjectRandom random(seed ^ 0x9407096F07096F07ULL);
    auto plan = std::make_shared<PhotoPlan>();
    plan->noise_key = random.next();
    plan->height = height;

    const double column_period[3] = {random.real(0.7, 1.3), random.real(0.18, 0.3), random.real(0.4, 0.6)};
    const double column_phase[3] = {random.unit(), random.unit(), random.unit()};
    plan->column_base.resize(static_cast<size_t>(width));
    plan->column_swing.resize(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        const double t = (x + 0.5) / width;
        plan->column_base[static_cast<size_t>(x)] = 26.0 * smooth_wave(t / column_period[0] + column_phase[0]) +
                                                    10.0 * smooth_wave(t / column_period[1] + column_phase[1]) +
                                                    36.0 * t;
        plan->column_swing[static_cast<size_t>(x)] = smooth_wave(t / column_period[2] + column_phase[2]);
    }
    plan->row_period[0] = random.real(0.6, 1.2);
    plan->row_period[1] = random.real(0.2, 0.35);
    for (double& phase : plan->row_phase) {
        phase = random.unit();
    }

    SampleSource source;
    source.width = width;
    source.height = height;
    // A tonal ramp from cool shadows through earthy midtones to warm highlights.
    const double tint = random.real(-12.0, 12.0);
    const double stops[4][3] = {{14, 16, 34},
                                {92 + tint, 70, 62 - tint},
                                {176, 150 + tint, 112},
                                {248, 238 - tint, 214 + tint}};
    for (int i = 0; i < 256; ++i) {
        const double position = i / 255.0 * 3.0;
        const int stop = std::min(2, static_cast<int>(position));
        const double f = position - stop;
        for (int c = 0; c < 3; ++c) {
            const double value = stops[stop][c] + (stops[stop + 1][c] - stops[stop][c]) * f;
            source.palette[static_cast<size_t>(i * 3 + c)] = static_cast<uint8_t>(std::clamp(value + 0.5, 0.0, 255.0));
        }
    }

    source.fill_row = [plan](int y, std::span<uint8_t> row) {
        const double t = (y + 0.5) / plan->height;
        const double row_base = 24.0 * smooth_wave(t / plan->row_period[0] + plan->row_phase[0]) +
                                8.0 * smooth_wave(t / plan->row_period[1] + plan->row_phase[1]) + 24.0 * t;
        const double row_swing = 16.0 * smooth_wave(t * 2.2 + plan->row_phase[2]);
        // Mid grey chosen so that base plus noise stays inside 0..255 without clipping.
        const double middle = 98.5 + row_base;
        ProjectRandom noise(plan->noise_key ^ project_hash(static_cast<uint64_t>(y)));
        uint64_t bits = 0;
        for (size_t x = 0; x < row.size(); ++x) {
            if ((x & 7) == 0) {
                bits = noise.next();
            }
            // Noise of -4..+4 from one byte: (byte * 9) >> 8.
            const int grain = static_cast<int>(((bits & 0xFF) * 9) >> 8) - 4;
            bits >>= 8;
            const double value = middle + plan->column_base[x] + plan->column_swing[x] * row_swing;
            row[x] = static_cast<uint8_t>(std::clamp(static_cast<int>(value) + grain, 0, 255));
        }
    };
    return source;
}
