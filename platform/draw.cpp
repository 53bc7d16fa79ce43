// Points, lines, circles and pen paths on the virtual screen. Everything is
// clipped to the screen before it is stepped, so far-off or broken
// coordinates cost nothing.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "internal.h"
#include "platform.h"
#include "runtime.h"
#include "screen_state.h"

namespace platform {

namespace {

using internal::round_half_even;
using screen_detail::g_screen;
using screen_detail::on_screen;
using screen_detail::put_pixel;

// Whole-number division, halves away from zero; d > 0.
long long divide_rounded(long long n, long long d) {
    long long q = n / d;
    const long long r = n % d;
    if (2 * (r < 0 ? -r : r) >= d) q += (n < 0 ? -1 : 1);
    return q;
}

// One line, both ends drawn. Along the major axis every whole coordinate
// between the ends gets a pixel; the minor coordinate is the exact line's,
// rounded halves away from zero. Only the major coordinates on the screen
// are visited.
void line_pixels(double x1, double y1, double x2, double y2, int colour) {
    const double ex1 = round_half_even(x1), ey1 = round_half_even(y1);
    const double ex2 = round_half_even(x2), ey2 = round_half_even(y2);
    if (!std::isfinite(ex1) || !std::isfinite(ey1) || !std::isfinite(ex2) || !std::isfinite(ey2))
        return;

    const bool x_major = std::fabs(ex2 - ex1) > std::fabs(ey2 - ey1);
    const double a1 = x_major ? ex1 : ey1, a2 = x_major ? ex2 : ey2;  // major
    const double b1 = x_major ? ey1 : ex1, b2 = x_major ? ey2 : ex2;  // minor
    const double major_size = x_major ? screen_width : screen_height;
    const double lo = std::max(0.0, std::min(a1, a2));
    const double hi = std::min(major_size - 1, std::max(a1, a2));
    if (lo > hi) return;
    const auto plot = [&](long long major, long long minor) {
        if (x_major)
            put_pixel(major, minor, colour);
        else
            put_pixel(minor, major, colour);
    };

    constexpr double near_limit = 1 << 28;  // exact in 64-bit integers below this
    if (std::fabs(a1) < near_limit && std::fabs(a2) < near_limit && std::fabs(b1) < near_limit &&
        std::fabs(b2) < near_limit) {
        const auto ia1 = static_cast<long long>(a1), ia2 = static_cast<long long>(a2);
        const auto ib1 = static_cast<long long>(b1), ib2 = static_cast<long long>(b2);
        const long long n = ia2 >= ia1 ? ia2 - ia1 : ia1 - ia2;
        const long long step = ia2 >= ia1 ? 1 : -1;
        const long long dm = ib2 - ib1;
        for (auto j = static_cast<long long>(lo); j <= static_cast<long long>(hi); ++j) {
            if (n == 0) {
                plot(j, ib1);
                continue;
            }
            const long long k = (j - ia1) * step;
            plot(j, divide_rounded(ib1 * n + k * dm, n));
        }
        return;
    }

    // Far ends: the same rule in extended precision.
    const long double la1 = a1, lb1 = b1;
    const long double n = std::fabs(static_cast<long double>(a2) - la1);
    const long double step = a2 >= a1 ? 1 : -1;
    const long double dm = static_cast<long double>(b2) - lb1;
    const long double minor_size = x_major ? screen_height : screen_width;
    for (auto j = static_cast<long long>(lo); j <= static_cast<long long>(hi); ++j) {
        long double minor = lb1;
        if (n > 0) minor = std::round(lb1 + (static_cast<long double>(j) - la1) * step * dm / n);
        if (minor >= 0 && minor < minor_size) plot(j, static_cast<long long>(minor));
    }
}

// The circle's four mirror pixels of one offset; true if any is on screen.
bool plot_offset(long long cx, long long cy, long long u, long long v, int colour) {
    bool any = false;
    for (const long long x : {cx + u, cx - u})
        for (const long long y : {cy + v, cy - v}) any |= put_pixel(x, y, colour);
    return any;
}

// One step's offset from the centre: (u, v) = (r cos a, ry sin a), each
// rounded halves up. Whole numbers for a ring near the screen, doubles for
// a huge one.
template <class T>
struct Offset {
    T u, v;
};

// The stepping of a quarter outline: `next` gives the offsets of steps
// 0, 1, ..., steps in turn. The first and the last are drawn; one between
// is drawn when the step after it lies more than a pixel from the offset
// drawn last, so that the outline has no gaps and no doubled corners.
template <class T, class Next, class Plot>
void step_outline(long long steps, Next&& next, Plot&& plot) {
    const auto far_apart = [](const Offset<T>& a, const Offset<T>& b) {
        return std::abs(a.u - b.u) > 1 || std::abs(a.v - b.v) > 1;
    };
    Offset<T> last = next();
    plot(last);
    Offset<T> current = steps > 0 ? next() : last;
    for (long long i = 1; i < steps; ++i) {
        const Offset<T> following = next();
        if (far_apart(following, last)) {
            plot(current);
            last = current;
        }
        current = following;
    }
    plot(current);
}

constexpr long long exact_steps_limit = 1 << 16;  // per quarter

// Draws the circle's outline; true if a pixel landed on the screen.
bool circle_pixels(double cx, double cy, double radius, int colour) {
    const double ccx = round_half_even(cx), ccy = round_half_even(cy);
    const double r = std::fabs(radius);
    if (!std::isfinite(ccx) || !std::isfinite(ccy) || !std::isfinite(r)) return false;
    const double ry = r * 5.0 / 6.0;
    const double umax = std::trunc(r + 0.5), vmax = std::trunc(ry + 0.5);
    if (ccx + umax < 0 || ccx - umax > screen_width - 1 || ccy + vmax < 0 ||
        ccy - vmax > screen_height - 1)
        return false;
    const double quarter = std::trunc(2.0 * std::numbers::pi * r / 4.0 + 0.5);

    bool any = false;
    if (quarter <= exact_steps_limit) {
        // Here the ring is small and near the screen: whole numbers suffice.
        const auto icx = static_cast<long long>(ccx), icy = static_cast<long long>(ccy);
        if (quarter < 1) return plot_offset(icx, icy, 0, 0, colour);
        // cos and sin advanced by a rotation from (1, 0), as the offsets are
        // defined; all four quadrants at once.
        const double turn = std::numbers::pi / (2.0 * quarter);
        const double tc = std::cos(turn), ts = std::sin(turn);
        double c = 1, s = 0;
        bool first = true;
        const auto next = [&] {
            if (!first) {
                const double nc = c * tc - s * ts, ns = s * tc + c * ts;
                c = nc;
                s = ns;
            }
            first = false;
            return Offset<long long>{static_cast<long long>(std::trunc(r * c + 0.5)),
                                     static_cast<long long>(std::trunc(ry * s + 0.5))};
        };
        step_outline<long long>(
            static_cast<long long>(quarter), next,
            [&](const Offset<long long>& o) { any |= plot_offset(icx, icy, o.u, o.v, colour); });
        return any;
    }

    // A huge circle: only the steps whose offsets can reach the screen,
    // quadrant by quadrant, each angle taken directly. Offsets and pixels
    // stay in double until they are known to lie on the screen.
    const double turn = std::numbers::pi / (2.0 * quarter);
    const auto clamp1 = [](double x) { return std::clamp(x, -1.0, 1.0); };
    for (const int su : {1, -1})
        for (const int sv : {1, -1}) {
            // Offsets that put the pixel (cx + su u, cy + sv v) on the screen.
            const double ulo = std::max(su > 0 ? -ccx : ccx - (screen_width - 1), 0.0);
            const double uhi = std::min(su > 0 ? (screen_width - 1) - ccx : ccx, umax);
            const double vlo = std::max(sv > 0 ? -ccy : ccy - (screen_height - 1), 0.0);
            const double vhi = std::min(sv > 0 ? (screen_height - 1) - ccy : ccy, vmax);
            if (ulo > uhi || vlo > vhi) continue;
            const double alo =
                std::max(std::acos(clamp1((uhi + 0.5) / r)), std::asin(clamp1((vlo - 0.5) / ry)));
            const double ahi =
                std::min(std::acos(clamp1((ulo - 0.5) / r)), std::asin(clamp1((vhi + 0.5) / ry)));
            if (alo > ahi) continue;
            const double klo = std::max(0.0, std::floor(alo / turn) - 2);
            const double khi = std::min(quarter, std::ceil(ahi / turn) + 2);
            if (!(khi - klo < 8192)) continue;  // beyond what doubles can place
            // Step j at klo + (j - 1) + 1, rounded as written: far out, adding
            // 1 to a running count would stall.
            int j = 0;
            const auto next = [&] {
                const double a = (j == 0 ? klo : klo + (j - 1) + 1) * turn;
                ++j;
                return Offset<double>{std::trunc(r * std::cos(a) + 0.5),
                                      std::trunc(ry * std::sin(a) + 0.5)};
            };
            step_outline<double>(static_cast<int>(khi - klo), next, [&](const Offset<double>& o) {
                const double x = ccx + su * o.u, y = ccy + sv * o.v;
                if (on_screen(x, y)) {
                    put_pixel(static_cast<long long>(x), static_cast<long long>(y), colour);
                    any = true;
                }
            });
        }
    return any;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == ';'; }

bool pen_direction(char c, int& dx, int& dy) {
    switch (c) {
        // clang-format off
        case 'U': case 'u': dx = 0; dy = -1; return true;
        case 'D': case 'd': dx = 0; dy = 1; return true;
        case 'L': case 'l': dx = -1; dy = 0; return true;
        case 'R': case 'r': dx = 1; dy = 0; return true;
        case 'E': case 'e': dx = 1; dy = -1; return true;
        case 'F': case 'f': dx = 1; dy = 1; return true;
        case 'G': case 'g': dx = -1; dy = 1; return true;
        case 'H': case 'h': dx = -1; dy = -1; return true;
        // clang-format on
        default: return false;
    }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Walks a pen path: fn(dx, dy, count) for each move. False at the first
// character that is no part of a move.
template <class Fn>
bool walk_pen_path(std::string_view path, Fn&& fn) {
    std::size_t i = 0;
    while (i < path.size()) {
        if (blank(path[i])) {
            ++i;
            continue;
        }
        int dx, dy;
        if (!pen_direction(path[i], dx, dy)) return false;
        ++i;
        while (i < path.size() && (path[i] == ' ' || path[i] == '\t')) ++i;
        double count = 1;
        if (i < path.size() && is_digit(path[i])) {
            count = 0;
            for (; i < path.size() && is_digit(path[i]); ++i)
                count = std::min(count * 10 + (path[i] - '0'), 1e18);
        }
        fn(dx, dy, count);
    }
    return true;
}

}  // namespace

void plot_point(double x, double y, double colour, where at) {
    int c;
    if (!screen_detail::colour_index(colour, c, at)) return;
    const double px = round_half_even(x), py = round_half_even(y);
    if (on_screen(px, py)) put_pixel(static_cast<long long>(px), static_cast<long long>(py), c);
    g_screen.cursor_x = static_cast<float>(x);
    g_screen.cursor_y = static_cast<float>(y);
    g_screen.last_colour = c;
}

void draw_line(double x1, double y1, double x2, double y2, double colour, where at) {
    int c;
    if (!screen_detail::colour_index(colour, c, at)) return;
    line_pixels(x1, y1, x2, y2, c);
    g_screen.cursor_x = static_cast<float>(x2);
    g_screen.cursor_y = static_cast<float>(y2);
    g_screen.last_colour = c;
}

void draw_circle(double cx, double cy, double radius, double colour, where at) {
    int c;
    if (!screen_detail::colour_index(colour, c, at)) return;
    if (circle_pixels(cx, cy, radius, c)) g_screen.last_colour = c;
    g_screen.cursor_x = static_cast<float>(cx);
    g_screen.cursor_y = static_cast<float>(cy);
}

void draw_pen_path(std::string_view path, where at) {
    if (!walk_pen_path(path, [](int, int, double) {})) {
        raise_error(errors::illegal_function_call, at);
        return;
    }
    double pen_x = g_screen.cursor_x, pen_y = g_screen.cursor_y;
    const int colour = g_screen.last_colour;
    walk_pen_path(path, [&](int dx, int dy, double count) {
        const double to_x = pen_x + dx * count, to_y = pen_y + dy * count;
        line_pixels(pen_x, pen_y, to_x, to_y, colour);
        pen_x = to_x;
        pen_y = to_y;
    });
    g_screen.cursor_x = static_cast<float>(pen_x);
    g_screen.cursor_y = static_cast<float>(pen_y);
}

}  // namespace platform
