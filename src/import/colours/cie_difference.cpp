#include "cie_difference.h"

#include "oklab.h"

#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double POW25_7 = 6103515625.0; // 25^7

double degrees(double radians) { return radians * (180.0 / PI); }
double radians(double degrees_) { return degrees_ * (PI / 180.0); }

double lab_f(double t)
{
    // The straight part meets the cube root at t = delta^3, where both give 6/29, and avoids the
    // root's infinite slope at 0.
    constexpr double delta = 6.0 / 29.0;
    return t > delta * delta * delta ? exact_cube_root(t) : t / (3 * delta * delta) + 4.0 / 29.0;
}

// atan of 0 <= t <= 1: halve the angle twice (tan(x/2) = t / (1 + sqrt(1 + t^2))) to
// bring t below 0.2, then the Taylor series.
double small_atan(double t)
{
    // The largest input, 1, becomes 0.414 and then 0.199.
    for (int i = 0; i < 2; ++i)
        t = t / (1.0 + std::sqrt(1.0 + t * t));
    const double t2 = t * t;
    double term = t, sum = 0;
    for (int n = 0; n < 12; ++n) { // 0.2^25 / 25 is below 1e-18
        sum += term / (2 * n + 1);
        term *= -t2;
    }
    // The factor 4 undoes the two halvings of the angle.
    return 4 * sum;
}

} // namespace

double series_atan2(double y, double x)
{
    if (x == 0 && y == 0)
        return 0;
    const double ax = std::fabs(x), ay = std::fabs(y);
    // Dividing the smaller side by the larger keeps the argument within 0..1 and the divisor above
    // 0. For y = 1, x = -1 this gives 45 degrees, which the next step mirrors to 135.
    double angle = ay <= ax ? small_atan(ay / ax) : PI / 2 - small_atan(ax / ay);
    if (x < 0)
        angle = PI - angle;
    return y < 0 ? -angle : angle;
}

double series_sin(double x)
{
    // Into [-pi, pi], then the Taylor series (pi^29 / 29! is below 1e-16).
    const double turns = std::floor(x / (2 * PI) + 0.5);
    x -= turns * 2 * PI;
    const double x2 = x * x;
    double term = x, sum = 0;
    for (int n = 1; n < 28; n += 2) {
        sum += term;
        term *= -x2 / ((n + 1) * (n + 2));
    }
    return sum;
}

double series_cos(double x) { return series_sin(x + PI / 2); }

double series_exp(double x)
{
    // e^x = (e^(x / 2^k))^(2^k) with |x / 2^k| <= 1/2, the small one by its series.
    int halvings = 0;
    // For x = -8 four halvings reach -0.5, and four squarings below restore the power. The bound
    // of 64 ends the loop for an infinite x.
    while (std::fabs(x) > 0.5 && halvings < 64) {
        x /= 2;
        ++halvings;
    }
    double term = 1, sum = 0;
    for (int n = 1; n < 18; ++n) { // 0.5^17 / 17! is below 1e-19
        sum += term;
        term *= x / n;
    }
    for (int i = 0; i < halvings; ++i)
        sum *= sum;
    return sum;
}

double series_log(double x)
{
    // x = m 2^k with m in [1/sqrt 2, sqrt 2), exactly; then ln m = 2 atanh(z),
    // z = (m - 1) / (m + 1), |z| < 0.172, by its series.
    constexpr double LN2 = 0.69314718055994530942;
    int k = 0;
    // x must be above 0. frexp gives m in [0.5, 1), so 8 arrives as 0.5 * 2^4 and is moved to 1 *
    // 2^3; z is then 0 and the result is 3 ln 2.
    double m = std::frexp(x, &k);
    if (m < 0.70710678118654752440) {
        m *= 2;
        --k;
    }
    const double z = (m - 1) / (m + 1), z2 = z * z;
    double term = z, sum = 0;
    for (int n = 0; n < 11; ++n) { // 0.172^23 / 23 is below 1e-18
        sum += term / (2 * n + 1);
        term *= z2;
    }
    return k * LN2 + 2 * sum;
}

namespace {

CieLabColour cielab_of_linear(double r, double g, double b)
{
    const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
    const double fx = lab_f(x / 0.95047), fy = lab_f(y), fz = lab_f(z / 1.08883);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

} // namespace

CieLabColour cielab_of(uint8_t red, uint8_t green, uint8_t blue)
{
    return cielab_of_linear(srgb_byte_to_linear(red), srgb_byte_to_linear(green), srgb_byte_to_linear(blue));
}

CieLabColour cielab_of(const SrgbColour& colour)
{
    return cielab_of_linear(srgb_to_linear(colour.red), srgb_to_linear(colour.green), srgb_to_linear(colour.blue));
}

SrgbColour srgb_of(const CieLabColour& colour)
{
    constexpr double delta = 6.0 / 29.0;
    // Inverts both branches of lab_f; the split is at delta because f, not t, is compared here.
    auto f_inverse = [](double f) { return f > delta ? f * f * f : 3 * delta * delta * (f - 4.0 / 29.0); };
    const double fy = (colour.l + 16) / 116, fx = fy + colour.a / 500, fz = fy - colour.b / 200;
    const double x = f_inverse(fx) * 0.95047, y = f_inverse(fy), z = f_inverse(fz) * 1.08883;
    return {linear_to_srgb(3.2404542 * x - 1.5371385 * y - 0.4985314 * z),
            linear_to_srgb(-0.9692660 * x + 1.8760108 * y + 0.0415560 * z),
            linear_to_srgb(0.0556434 * x - 0.2040259 * y + 1.0572252 * z)};
}

double cie_a_widening(double chroma)
{
    const double c2 = chroma * chroma;
    // Falls from 0.5 at grey towards 0 for strong colours; at chroma 25 the root is of 1/2, giving
    // about 0.146.
    const double c7 = c2 * c2 * c2 * chroma;
    return 0.5 * (1 - std::sqrt(c7 / (c7 + POW25_7)));
}

double cie_lightness_weight(double lightness)
{
    // The weight is 1 at L = 50 and rises evenly on both sides, to about 1.75 at 0 and 100.
    const double l50 = (lightness - 50) * (lightness - 50);
    return 1 + 0.015 * l50 / std::sqrt(20 + l50);
}

namespace {

// The steps CIEDE2000 and its floor share: a widened by G, the primed chromas, and the
// lightness and chroma differences over their weights.
struct PrimedTerms {
    double a1, a2, cp1, cp2, tl, tc;
};

PrimedTerms primed_terms(const CieLabColour& x, const CieLabColour& y)
{
    const double c1 = std::sqrt(x.a * x.a + x.b * x.b), c2 = std::sqrt(y.a * y.a + y.b * y.b);
    const double g = cie_a_widening((c1 + c2) / 2);
    const double a1 = (1 + g) * x.a, a2 = (1 + g) * y.a;
    const double cp1 = std::sqrt(a1 * a1 + x.b * x.b), cp2 = std::sqrt(a2 * a2 + y.b * y.b);
    const double tl = (y.l - x.l) / cie_lightness_weight((x.l + y.l) / 2);
    const double tc = (cp2 - cp1) / (1 + 0.045 * ((cp1 + cp2) / 2));
    return {a1, a2, cp1, cp2, tl, tc};
}

} // namespace

double cie_de2000_floor(const CieLabColour& x, const CieLabColour& y)
{
    // d^2 = tl^2 + tc^2 + th^2 + rt tc th, and |rt| = sin(2 d_theta) rc with d_theta at most
    // 30 degrees and rc below 2, so |rt| < sqrt(3): the last three terms are at least
    // (1 - 3/4) tc^2 whatever th is. A quarter taken as 0.24, and the root lowered by
    // 1e-9 of itself, keep the floor under the rounding of both computations.
    const PrimedTerms p = primed_terms(x, y);
    return std::sqrt(p.tl * p.tl + 0.24 * p.tc * p.tc) * (1 - 1e-9);
}

double cie_de2000(const CieLabColour& x, const CieLabColour& y)
{
    auto pow7 = [](double v) {
        const double v2 = v * v;
        return v2 * v2 * v2 * v;
    };
    const PrimedTerms p = primed_terms(x, y);
    const double a1 = p.a1, a2 = p.a2, cp1 = p.cp1, cp2 = p.cp2;
    auto hue = [](double b, double a) {
        if (a == 0 && b == 0)
            return 0.0;
        const double h = degrees(series_atan2(b, a));
        return h < 0 ? h + 360 : h;
    };
    const double h1 = hue(x.b, a1), h2 = hue(y.b, a2);
    double dh = 0;
    // Hues exactly opposite sit on the formula's branch points, where the published pairs
    // take the difference as 180 itself; these series' angles carry rounding that could
    // tip them either way, so a difference within 1e-9 of 180 is taken as 180.
    auto opposite = [](double difference) { return std::fabs(std::fabs(difference) - 180) < 1e-9; };
    if (cp1 * cp2 != 0) {
        dh = h2 - h1;
        if (opposite(dh))
            dh = dh > 0 ? 180 : -180;
        else if (dh > 180)
            dh -= 360;
        else if (dh < -180)
            dh += 360;
    }
    const double dH = 2 * std::sqrt(cp1 * cp2) * series_sin(radians(dh / 2));
    const double cp_mean = (cp1 + cp2) / 2;
    double h_mean = h1 + h2;
    if (cp1 * cp2 != 0) {
        if (std::fabs(h1 - h2) <= 180 || opposite(h1 - h2))
            h_mean = (h1 + h2) / 2;
        else if (h1 + h2 < 360)
            h_mean = (h1 + h2 + 360) / 2;
        else
            h_mean = (h1 + h2 - 360) / 2;
    }
    const double t = 1 - 0.17 * series_cos(radians(h_mean - 30)) + 0.24 * series_cos(radians(2 * h_mean)) +
                     0.32 * series_cos(radians(3 * h_mean + 6)) - 0.20 * series_cos(radians(4 * h_mean - 63));
    const double q = (h_mean - 275) / 25;
    const double d_theta = 30 * series_exp(-q * q);
    const double cp7 = pow7(cp_mean);
    const double rc = 2 * std::sqrt(cp7 / (cp7 + POW25_7));
    const double sh = 1 + 0.015 * cp_mean * t;
    const double rt = -series_sin(radians(2 * d_theta)) * rc;
    const double tl = p.tl, tc = p.tc, th = dH / sh;
    return std::sqrt(tl * tl + tc * tc + th * th + rt * tc * th);
}
