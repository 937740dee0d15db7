// The plotting pass composed of the step functions, as its definition reads,
// with none of the plotting loop's shortcuts: the reference that the loop is
// compared with, byte for byte and draw for draw, by the tests and the fuzzer.
#pragma once

#include <vector>

#include "engine_cases.hpp"
#include "picture.hpp"
#include "step.hpp"

// random_step for every step, then, for every drawn step, the pixel test on
// the doubles and plot_pixel.
template <typename draw_source>
picture render_step_by_step(const settings& run, const std::vector<affine_map>& maps,
                            draw_source& draws) {
    const frame framed = frame_attractor(run.resolution, maps, draws);
    picture drawn = blank_picture(run.resolution, run.background);
    // The count of steps is the options' (tests of the draws that a run
    // makes check it); which of them draw is counted here again.
    const long warm_up = 50L * run.resolution;
    const double size = run.resolution;
    double x = 1.0, y = 2.0;
    int current_color = 0;
    for (long i = 0; i < run.steps; ++i) {
        random_step(maps, run.color_mode, draws, &current_color, &x, &y);
        if (i > warm_up) {
            const double u = ((x - framed.center_x) * framed.scale + 0.5) * size;
            const double v = ((y - framed.center_y) * framed.scale + 0.5) * size;
            if (u > -1.0 && u < size && v > -1.0 && v < size) {
                const std::size_t at =
                    static_cast<std::size_t>(static_cast<int>(u)) * run.resolution +
                    static_cast<std::size_t>(static_cast<int>(v));
                plot_pixel(&drawn.image[3 * at], current_color, run.background, run.color_mode);
            }
        }
    }
    return drawn;
}
