/*
 * Turns sRGB bytes into CIELAB and measures the CIEDE2000 distance between two such colours.
 * srgb_to_cielab linearises each byte, applies the XYZ matrix and passes the white-relative values
 * through lab_f; ciede2000 then works in chroma and hue. Angles stay in degrees, like the
 * formula's constants, and become radians only inside sin and cos.
 */
#include "ciede2000.h"

#include <cmath>
#include <numbers>

namespace {

double linear(uint8_t v)
{
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double lab_f(double t)
{
    constexpr double delta = 6.0 / 29.0;
    // The cube root is too steep near 0, so a straight line replaces it there. Both pieces give
    // 6/29 where they meet.
    return t > delta * delta * delta ? std::cbrt(t) : t / (3 * delta * delta) + 4.0 / 29.0;
}

double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }
double radians(double degrees_) { return degrees_ * std::numbers::pi / 180.0; }

} // namespace

CieLab srgb_to_cielab(uint8_t red, uint8_t green, uint8_t blue)
{
    const double r = linear(red), g = linear(green), b = linear(blue);
    const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
    // D65 white from the same matrix, so that white comes out with a = b = 0.
    const double fx = lab_f(x / 0.95047), fy = lab_f(y), fz = lab_f(z / 1.08883);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

double ciede2000(const CieLab& x, const CieLab& y)
{
    const double c1 = std::hypot(x.a, x.b), c2 = std::hypot(y.a, y.b);
    const double c_mean = (c1 + c2) / 2;
    const double c7 = std::pow(c_mean, 7);
    // Stretches the a axis for weak colours: g is 0.5 for greys and falls towards 0 as chroma
    // grows.
    const double g = 0.5 * (1 - std::sqrt(c7 / (c7 + std::pow(25.0, 7))));
    const double a1 = (1 + g) * x.a, a2 = (1 + g) * y.a;
    const double cp1 = std::hypot(a1, x.b), cp2 = std::hypot(a2, y.b);
    auto hue = [](double b, double a) {
        // A grey has no hue and gets 0 by convention.
        if (a == 0 && b == 0)
            return 0.0;
        double h = degrees(std::atan2(b, a));
        return h < 0 ? h + 360 : h;
    };
    const double h1 = hue(x.b, a1), h2 = hue(y.b, a2);
    const double dl = y.l - x.l;
    const double dc = cp2 - cp1;
    double dh = 0;
    // Takes the short way round the circle: from 350 to 10 degrees, -340 becomes 20. With a grey
    // on either side the hue difference stays 0.
    if (cp1 * cp2 != 0) {
        dh = h2 - h1;
        if (dh > 180)
            dh -= 360;
        else if (dh < -180)
            dh += 360;
    }
    const double dH = 2 * std::sqrt(cp1 * cp2) * std::sin(radians(dh / 2));
    const double l_mean = (x.l + y.l) / 2;
    const double cp_mean = (cp1 + cp2) / 2;
    double h_mean = h1 + h2;
    // The mean hue must also lie on the short arc: 350 and 10 give 0, not 180. If one colour is
    // grey its hue is 0, so the plain sum is the other's hue.
    if (cp1 * cp2 != 0) {
        if (std::fabs(h1 - h2) <= 180)
            h_mean = (h1 + h2) / 2;
        else if (h1 + h2 < 360)
            h_mean = (h1 + h2 + 360) / 2;
        else
            h_mean = (h1 + h2 - 360) / 2;
    }
    const double t = 1 - 0.17 * std::cos(radians(h_mean - 30)) + 0.24 * std::cos(radians(2 * h_mean)) +
                     0.32 * std::cos(radians(3 * h_mean + 6)) - 0.20 * std::cos(radians(4 * h_mean - 63));
    // A bell curve centred on hue 275, so the rt term joining chroma and hue matters mainly for
    // blues.
    const double d_theta = 30 * std::exp(-((h_mean - 275) / 25) * ((h_mean - 275) / 25));
    const double cp7 = std::pow(cp_mean, 7);
    const double rc = 2 * std::sqrt(cp7 / (cp7 + std::pow(25.0, 7)));
    const double l50 = (l_mean - 50) * (l_mean - 50);
    const double sl = 1 + 0.015 * l50 / std::sqrt(20 + l50);
    const double sc = 1 + 0.045 * cp_mean;
    const double sh = 1 + 0.015 * cp_mean * t;
    const double rt = -std::sin(radians(2 * d_theta)) * rc;
    const double tl = dl / sl, tc = dc / sc, th = dH / sh;
    return std::sqrt(tl * tl + tc * tc + th * th + rt * tc * th);
}
