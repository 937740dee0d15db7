// The plotting step's two pieces that WebAssembly computes with its own
// vector instructions, checked in the module's own build against the
// portable code that every other machine without x86-64 runs: the pixel
// that a scaled point falls in, at the edges of the picture and of the int
// range, and the counts that a point adds. Run by scripts/test-web under
// Node; prints each difference and the count of cases.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "step.hpp"

namespace {

// Shared by both checks and raised once per compared case, so the total printed by main counts the
// pixel cases (3 sizes times 22 by 22 edges, 1452) and each count instantiation (8 colours times 7
// cubed bytes, 2744).
int cases = 0;

// Each edge value is paired with every other as (x, y) for each size, and both functions must
// agree on whether the point is drawn and, only when it is, on the row and column.
int pixel_differences() {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    int wrong = 0;
    for (const int size : {1, 300, 1000}) {
        // Values on both sides of -1 and of size, which bound the drawn range as in
        // render_step_by_step's test u > -1 and u < size, then the int limits and past them, huge
        // values, infinities and NaN.
        const double edges[] = {-1e300,
                                -4294967296.5,
                                -2147483649.0,
                                -2147483648.0,
                                -1.5,
                                -1.0,
                                std::nextafter(-1.0, 0.0),
                                -0.5,
                                -0.0,
                                0.0,
                                0.5,
                                size - 0.5,
                                std::nextafter(double(size), 0.0),
                                double(size),
                                size + 0.5,
                                2147483647.0,
                                2147483648.0,
                                4294967296.5,
                                1e300,
                                inf,
                                -inf,
                                nan};
        for (const double x : edges) {
            for (const double y : edges) {
                ++cases;
                // Both sides start from the same -7, so a function that leaves its outputs unset
                // on an undrawn point cannot cause a reported difference.
                int row = -7, column = -7, expected_row = -7, expected_column = -7;
                const bool drawn = pixel_of_scaled(double2{x, y}, size, &row, &column);
                const bool expected = pixel_of_scaled_by_comparison(
                    double2{x, y}, size, &expected_row, &expected_column);
                if (drawn != expected ||
                    (drawn && (row != expected_row || column != expected_column))) {
                    std::printf("pixel of (%g, %g) in %d: %d (%d, %d), expected %d (%d, %d)\n", x,
                                y, size, drawn, row, column, expected, expected_row,
                                expected_column);
                    ++wrong;
                }
            }
        }
    }
    return wrong;
}

// Every one of the 8 colour masks is applied to the same bytes by the vector code and by the
// bytewise code, and all four bytes must match afterwards.
template <bool saturates> int count_differences() {
    const std::uint8_t edges[] = {0, 1, 2, 127, 128, 254, 255};
    int wrong = 0;
    for (int color = 0; color < 8; ++color) {
        for (const std::uint8_t red : edges) {
            for (const std::uint8_t blue : edges) {
                for (const std::uint8_t next : edges) {
                    ++cases;
                    // The second byte mirrors the first, so when red sits at 0 or 255 the second
                    // sits at the other end and both saturation limits are met in one case.
                    std::uint8_t pixel[4] = {red, std::uint8_t(255 - red), blue, next};
                    std::uint8_t expected[4] = {red, std::uint8_t(255 - red), blue, next};
                    count_plot<saturates>(pixel, count_mask(color));
                    count_plot_bytewise<saturates>(expected, count_mask(color));
                    for (int i = 0; i < 4; ++i) {
                        if (pixel[i] != expected[i]) {
                            std::printf("colour %d, saturating %d, byte %d: %d, expected %d\n",
                                        color, saturates, i, pixel[i], expected[i]);
                            ++wrong;
                        }
                    }
                }
            }
        }
    }
    return wrong;
}

} // namespace

int main() {
    // Exits with 1 on any difference, so a runner sees failure without parsing the printed lines.
    const int wrong = pixel_differences() + count_differences<true>() + count_differences<false>();
    std::printf("the step's vector code in WebAssembly: %d cases, %d differences\n", cases, wrong);
    return wrong == 0 ? 0 : 1;
}
