#include "oklab.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cmath>

// Newton's method for y^3 = x from a start above the root: the iterates fall monotonically
// in exact arithmetic, so the first step that does not fall any more marks convergence.
static double positive_cube_root(double x)
{
    double y = std::max(x, 1.0);
    for (int step = 0; step < 200; ++step) {
        const double next = (2.0 * y + x / (y * y)) / 3.0;
        if (next >= y) {
            break;
        }
        y = next;
    }
    return y;
}

// The same for y^5 = x with 0 < x <= 1.
static double unit_fifth_root(double x)
{
    double y = 1.0;
    for (int step = 0; step < 200; ++step) {
        const double y2 = y * y;
        const double next = (4.0 * y + x / (y2 * y2)) / 5.0;
        if (next >= y) {
            break;
        }
        y = next;
    }
    return y;
}

double exact_cube_root(double x)
{
    if (x == 0.0 || !std::isfinite(x)) {
        return x;
    }
    return x < 0.0 ? -positive_cube_root(-x) : positive_cube_root(x);
}

double srgb_to_linear(double component)
{
    const double v = std::clamp(component, 0.0, 255.0) / 255.0;
    if (v <= 0.04045) {
        return v / 12.92;
    }
    // ((v + 0.055) / 1.055)^2.4, taken as x^2 times the fifth root of x^2.
    const double x = (v + 0.055) / 1.055;
    const double x2 = x * x;
    return x2 * unit_fifth_root(x2);
}

double srgb_byte_to_linear(uint8_t component)
{
    static const std::array<double, 256> table = [] {
        std::array<double, 256> values{};
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = srgb_to_linear(static_cast<double>(i));
        return values;
    }();
    return table[component];
}

double linear_to_srgb(double linear)
{
    if (!(linear < 1.0)) {
        return 255.0; // 1.055 - 0.055 is not quite 1 in binary
    }
    const double v = std::max(linear, 0.0);
    double encoded = 0.0;
    if (v <= 0.0031308) {
        encoded = 12.92 * v;
    } else {
        // v^(1/2.4) = (v^(1/3))^(5/4).
        const double t = positive_cube_root(v);
        encoded = 1.055 * (t * std::sqrt(std::sqrt(t))) - 0.055;
    }
    return std::clamp(encoded * 255.0, 0.0, 255.0);
}

using Matrix3 = std::array<std::array<double, 3>, 3>;

// The forward matrices of Oklab as published (10 digits).
static constexpr Matrix3 LINEAR_TO_LMS{{{0.4122214708, 0.5363325363, 0.0514459929},
                                        {0.2119034982, 0.6806995451, 0.1073969566},
                                        {0.0883024619, 0.2817188376, 0.6299787005}}};
static constexpr Matrix3 LMS_TO_OKLAB{{{0.2104542553, 0.7936177850, -0.0040720468},
                                       {1.9779984951, -2.4285922050, 0.4505937099},
                                       {0.0259040371, 0.7827717662, -0.8086757660}}};

// The published inverse matrices are rounded on their own and undo the forward ones only
// to about 1e-5 of a component; inverting the forward matrices here makes a colour come
// back as itself (a category of one colour must show exactly that colour).
static Matrix3 inverse(const Matrix3& m)
{
    Matrix3 cofactor{};
    for (size_t r = 0; r < 3; ++r) {
        for (size_t c = 0; c < 3; ++c) {
            const size_t r1 = (r + 1) % 3;
            const size_t r2 = (r + 2) % 3;
            const size_t c1 = (c + 1) % 3;
            const size_t c2 = (c + 2) % 3;
            cofactor[r][c] = m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1];
        }
    }
    const double determinant = m[0][0] * cofactor[0][0] + m[0][1] * cofactor[0][1] + m[0][2] * cofactor[0][2];
    Matrix3 result{};
    for (size_t r = 0; r < 3; ++r) {
        for (size_t c = 0; c < 3; ++c) {
            result[r][c] = cofactor[c][r] / determinant;
        }
    }
    return result;
}

static std::array<double, 3> times(const Matrix3& m, const std::array<double, 3>& v)
{
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

OklabColour srgb_to_oklab(const SrgbColour& colour)
{
    return linear_to_oklab(srgb_to_linear(colour.red), srgb_to_linear(colour.green), srgb_to_linear(colour.blue));
}

OklabColour linear_to_oklab(double red, double green, double blue)
{
    const std::array<double, 3> lms = times(LINEAR_TO_LMS, {red, green, blue});
    const std::array<double, 3> lab =
        times(LMS_TO_OKLAB, {exact_cube_root(lms[0]), exact_cube_root(lms[1]), exact_cube_root(lms[2])});
    return {lab[0], lab[1], lab[2]};
}

SrgbColour oklab_to_srgb(const OklabColour& colour)
{
    static const Matrix3 oklab_to_lms = inverse(LMS_TO_OKLAB);
    static const Matrix3 lms_to_linear = inverse(LINEAR_TO_LMS);
    const std::array<double, 3> root = times(oklab_to_lms, {colour.l, colour.a, colour.b});
    const std::array<double, 3> linear =
        times(lms_to_linear, {root[0] * root[0] * root[0], root[1] * root[1] * root[1], root[2] * root[2] * root[2]});
    return {linear_to_srgb(linear[0]), linear_to_srgb(linear[1]), linear_to_srgb(linear[2])};
}
