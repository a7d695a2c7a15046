// Benchmark helper for tavro.exe.
//
//   categoriser_fixtures make DIR
//       writes the benchmark's palette histograms as DIR/NAME.pro, in the layout the main
//       program writes on F5 (line 1 holds 80; the benchmark puts its own K there);
//   categoriser_fixtures solve IN.pro OUT.pr1 [STARTS SWAPS]
//       the best partition into exactly the K of IN.pro, with no merging of near-duplicates:
//       with the search effort of tavro.exe, or with STARTS seeded starts and SWAPS random
//       swaps for the categoriser's side of the best-known errors.
//
// Histograms come from the project's sample pictures (whole pictures and fragments of
// them, palettes cut to the 6 bits of the display as the main program does) and from
// seeded synthetic palettes: legend colours with scanner-like noise, heavy-tailed counts
// and 0-60 % zero counts. Everything follows from fixed seeds, so the files are the same on
// every run and every machine.
#include "categorise.h"
#include "histogram_file.h"
#include "project_random.h"
#include "result_file.h"
#include "sample_images.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

struct Fixture {
    std::string name;
    std::array<PaletteCount, PALETTE_SIZE> entries{};
};

struct Rectangle {
    int left = 0;
    int top = 0;
    int right = 0; // exclusive
    int bottom = 0;
};

static Fixture from_picture(const std::string& name, const IndexedImage& image, const Rectangle& area)
{
    Fixture fixture;
    fixture.name = name;
    for (size_t i = 0; i < PALETTE_SIZE; ++i) {
        // The display takes the top 6 bits of each palette byte; tavro.pro carries them
        // times 4.
        fixture.entries[i].red = image.palette[i * 3] & 0xFC;
        fixture.entries[i].green = image.palette[i * 3 + 1] & 0xFC;
        fixture.entries[i].blue = image.palette[i * 3 + 2] & 0xFC;
    }
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            const uint8_t index = image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) +
                                               static_cast<size_t>(x)];
            ++fixture.entries[index].count;
        }
    }
    return fixture;
}

static Rectangle whole(const IndexedImage& image) { return {0, 0, image.width, image.height}; }

static int quantised(double value) { return std::clamp(static_cast<int>(value / 4.0 + 0.5), 0, 63) * 4; }

// A Pareto-distributed count, scale / u^exponent: most are small, a few are very large.
// The exponents are ones that square roots give, so that no maths library function decides
// the counts.
enum class Tail { STEEP, MEDIUM, HEAVY }; // exponents 0.75, 1 and 1.25

static int64_t heavy_tailed_count(ProjectRandom& random, double scale, Tail tail)
{
    const double u = 1.0 - random.unit(); // in (0, 1]
    const double fourth_root = std::sqrt(std::sqrt(u));
    double power = u; // u^1
    if (tail == Tail::STEEP) {
        power = std::sqrt(u) * fourth_root;
    } else if (tail == Tail::HEAVY) {
        power = u * fourth_root;
    }
    const double value = std::min(scale / power, 2.0e9);
    return std::max<int64_t>(1, static_cast<int64_t>(value));
}

// `classes` legend colours, each given as several palette entries: the ink itself and
// scanner variants a step or two of 4 away in each component. Counts are heavy-tailed per
// class and per variant; then a share of the entries gets count 0.
static Fixture legend_with_noise(const std::string& name, uint64_t seed, int classes, double zero_share)
{
    ProjectRandom random(seed);
    Fixture fixture;
    fixture.name = name;
    std::vector<std::array<double, 3>> inks;
    for (int c = 0; c < classes; ++c) {
        inks.push_back({random.real(0, 255), random.real(0, 255), random.real(0, 255)});
    }
    std::vector<int64_t> class_weight;
    for (int c = 0; c < classes; ++c) {
        class_weight.push_back(heavy_tailed_count(random, 200.0, Tail::HEAVY));
    }
    for (size_t i = 0; i < PALETTE_SIZE; ++i) {
        const auto c = static_cast<size_t>(i < static_cast<size_t>(classes) ? i : random.below(static_cast<uint32_t>(classes)));
        const int spread = i < static_cast<size_t>(classes) ? 0 : random.between(1, 3);
        PaletteCount& e = fixture.entries[i];
        e.red = quantised(inks[c][0] + 4.0 * random.between(-spread, spread));
        e.green = quantised(inks[c][1] + 4.0 * random.between(-spread, spread));
        e.blue = quantised(inks[c][2] + 4.0 * random.between(-spread, spread));
        const double share = i < static_cast<size_t>(classes) ? 1.0 : random.real(0.001, 0.3);
        const double count = static_cast<double>(class_weight[c]) * share *
                             static_cast<double>(heavy_tailed_count(random, 1.0, Tail::STEEP));
        e.count = std::clamp<int64_t>(static_cast<int64_t>(count), 1, 2000000000);
        if (i >= static_cast<size_t>(classes) && random.unit() < zero_share) {
            e.count = 0;
        }
    }
    return fixture;
}

// Colours all over the cube with heavy-tailed counts.
static Fixture scattered(const std::string& name, uint64_t seed, double zero_share)
{
    ProjectRandom random(seed);
    Fixture fixture;
    fixture.name = name;
    for (PaletteCount& e : fixture.entries) {
        e.red = random.between(0, 63) * 4;
        e.green = random.between(0, 63) * 4;
        e.blue = random.between(0, 63) * 4;
        e.count = random.unit() < zero_share ? 0 : heavy_tailed_count(random, 10.0, Tail::MEDIUM);
    }
    return fixture;
}

// The 64 greys of the display, each entry repeated four times, with heavy-tailed counts.
static Fixture grey_ramp(const std::string& name, uint64_t seed)
{
    ProjectRandom random(seed);
    Fixture fixture;
    fixture.name = name;
    for (size_t i = 0; i < PALETTE_SIZE; ++i) {
        PaletteCount& e = fixture.entries[i];
        e.red = e.green = e.blue = static_cast<int>(i / 4) * 4;
        e.count = random.unit() < 0.25 ? 0 : heavy_tailed_count(random, 50.0, Tail::HEAVY);
    }
    return fixture;
}

static std::vector<Fixture> all_fixtures()
{
    std::vector<Fixture> fixtures;
    const IndexedImage map_a = make_map_image(640, 480, 1);
    fixtures.push_back(from_picture("map-a-whole", map_a, whole(map_a)));
    fixtures.push_back(from_picture("map-a-fragment", map_a, {200, 120, 360, 240}));
    fixtures.push_back(from_picture("map-a-legend-corner", map_a, {0, 300, 220, 480}));
    const IndexedImage map_b = make_map_image(800, 600, 7);
    fixtures.push_back(from_picture("map-b-whole", map_b, whole(map_b)));
    const IndexedImage photo = make_photo_image(640, 480, 3);
    fixtures.push_back(from_picture("photo-whole", photo, whole(photo)));
    fixtures.push_back(from_picture("photo-fragment", photo, {400, 40, 520, 160}));
    const IndexedImage flat = make_flat_image(640, 480, 5);
    fixtures.push_back(from_picture("flat-whole", flat, whole(flat)));
    fixtures.push_back(legend_with_noise("legend-24-zero0", 101, 24, 0.0));
    fixtures.push_back(legend_with_noise("legend-40-zero20", 102, 40, 0.2));
    fixtures.push_back(legend_with_noise("legend-12-zero40", 103, 12, 0.4));
    fixtures.push_back(legend_with_noise("legend-64-zero60", 104, 64, 0.6));
    fixtures.push_back(scattered("scattered-zero10", 201, 0.1));
    fixtures.push_back(scattered("scattered-zero50", 202, 0.5));
    fixtures.push_back(grey_ramp("grey-ramp", 301));
    return fixtures;
}

static std::string histogram_text(const Fixture& fixture)
{
    std::string text = std::to_string(MAX_CATEGORIES) + "\r\n";
    for (const PaletteCount& e : fixture.entries) {
        char line[64];
        std::snprintf(line, sizeof line, " %4d %4d %4d %5ld\r\n", e.red, e.green, e.blue, static_cast<long>(e.count));
        text += line;
    }
    return text;
}

static int make_fixtures(const std::string& directory)
{
    for (const Fixture& fixture : all_fixtures()) {
        const std::string path = directory + "/" + fixture.name + ".pro";
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << histogram_text(fixture);
        if (!file) {
            std::cerr << "categoriser_fixtures: cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}

static int solve(const std::string& input_path, const std::string& output_path, int starts, int swaps)
{
    std::ifstream file(input_path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    const HistogramParse parse = parse_histogram_text(text.str());
    if (!parse.ok) {
        std::cerr << "categoriser_fixtures: " << input_path << ": " << parse.error << "\n";
        return 1;
    }
    CategoriserSettings settings;
    if (starts > 0) {
        settings.effort.min_starts = starts;
        settings.effort.max_starts = starts;
        settings.effort.min_swaps = swaps;
        settings.effort.max_swaps = swaps;
        settings.effort.seed ^= 0xB357; // other random numbers than tavro.exe's
    }
    settings.merge_distance = 0; // exactly K categories
    std::string error;
    if (!replace_file(output_path, format_result_file(categorise_palette(parse.input, settings)), error)) {
        std::cerr << "categoriser_fixtures: " << error << "\n";
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "make") {
        return make_fixtures(args[1]);
    }
    if (args.size() == 3 && args[0] == "solve") {
        return solve(args[1], args[2], 0, 0);
    }
    if (args.size() == 5 && args[0] == "solve") {
        return solve(args[1], args[2], std::max(1, std::atoi(args[3].c_str())), std::max(0, std::atoi(args[4].c_str())));
    }
    std::cerr << "usage: categoriser_fixtures make DIR | solve IN.pro OUT.pr1 [STARTS SWAPS]\n";
    return 2;
}
