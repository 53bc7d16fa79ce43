// Random numbers, the timer, floor and the decimal text of numbers.
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "internal.h"
#include "platform.h"
#include "runtime.h"

namespace platform {
namespace {

constexpr std::uint32_t start_state = 327680;
constexpr std::uint32_t state_mask = (1u << 24) - 1;
std::uint32_t g_state = start_state;

}  // namespace

float random_number() {
    const std::uint64_t next = static_cast<std::uint64_t>(g_state) * 16598013u + 12820163u;
    g_state = static_cast<std::uint32_t>(next & state_mask);
    return static_cast<float>(static_cast<double>(g_state) / 16777216.0);
}

void seed_random(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto high = static_cast<std::uint32_t>(bits >> 32);
    const std::uint32_t folded = high ^ (high >> 16);
    g_state = (g_state & 255u) | ((folded & 65535u) << 8);
}

float timer_seconds() {
    const double ms = backend().clock_ms_since_midnight();
    const double ticks = internal::round_half_even(ms / 1000.0 * 18.2);
    return static_cast<float>(ticks / 18.2);
}

double floor_value(double x) { return std::floor(x); }

// Seven significant digits, in plain or E notation, with a leading blank for
// numbers that are not negative. Numbers outside the game's reach get texts
// of their own: negative zero prints as " 0", infinities as " Inf" and
// "-Inf", and NaN (whatever its sign bit) as " NaN".
std::string number_to_string(float x) {
    if (std::isnan(x)) return " NaN";
    if (std::isinf(x)) return x < 0 ? "-Inf" : " Inf";
    if (x == 0) return " 0";

    // "d.dddddde+XX": the value rounded to seven digits.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.6e", std::fabs(static_cast<double>(x)));
    const char* e_mark = std::strchr(buf, 'e');
    const int exponent = std::atoi(e_mark + 1);
    std::string digits(1, buf[0]);
    digits.append(buf + 2, static_cast<std::size_t>(e_mark - (buf + 2)));
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int n = static_cast<int>(digits.size());

    std::string body;
    if (exponent <= 6 && exponent - n >= -8) {
        if (exponent >= 0) {
            const int whole = exponent + 1;
            body = digits.substr(0, static_cast<std::size_t>(std::min(n, whole)));
            if (n < whole) body.append(static_cast<std::size_t>(whole - n), '0');
            if (n > whole) body += "." + digits.substr(static_cast<std::size_t>(whole));
        } else {
            // The 0 before the point is left out.
            body = "." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        }
    } else {
        body = digits.substr(0, 1);
        if (n > 1) body += "." + digits.substr(1);
        const int magnitude = std::abs(exponent);
        body += exponent < 0 ? "E-" : "E+";
        if (magnitude < 10) body += '0';
        body += std::to_string(magnitude);
    }
    return (x < 0 ? "-" : " ") + body;
}

std::uint32_t random_state() { return g_state; }

void set_random_state(std::uint32_t s) { g_state = s & state_mask; }

namespace internal {
void reset_numbers() { g_state = start_state; }
}  // namespace internal

}  // namespace platform
