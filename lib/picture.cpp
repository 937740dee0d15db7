#include "picture.hpp"

#include <algorithm>
#include <utility>

#include "options_table.hpp"
#include "step.hpp"

picture blank_picture(int resolution, int background) {
    const std::size_t side = static_cast<std::size_t>(resolution);
    return picture{resolution,
                   std::vector<std::uint8_t>(3 * side * side + 1,
                                             static_cast<std::uint8_t>(background & 0xFF))};
}

void plot_pixel(std::uint8_t* pixel, int color, int background, int color_mode) {
    // Not reduced: outside 0-255 it is never reached. 64 bits, because for
    // the lowest backgrounds 255 - background is past the int range.
    const std::int64_t ink = 255 - std::int64_t{background};
    if (color_mode == color_gray) {
        pixel[0] = pixel[1] = pixel[2] = static_cast<std::uint8_t>(ink);
        return;
    }
    for (int channel = 0; channel < 3; ++channel) {
        if ((color >> channel & 1) && pixel[channel] != ink) {
            pixel[channel] += background == 255 ? -1 : 1; // wraps in 8 bits
        }
    }
}

plot_counting counting_for(int background, int color_mode) {
    // The value of a channel after n plots, for n = 0 to 255, and where it stops.
    std::uint8_t values[256];
    std::uint8_t pixel[3] = {static_cast<std::uint8_t>(background & 0xFF), 0, 0};
    int steps_to_ink = 256;
    for (int plots = 0; plots < 256; ++plots) {
        values[plots] = pixel[0];
        plot_pixel(pixel, 1, background, color_mode);
        if (pixel[0] == values[plots] && steps_to_ink == 256) {
            steps_to_ink = plots;
        }
    }
    plot_counting counting;
    counting.saturates = steps_to_ink < 256;
    for (int count = 0; count < 256; ++count) {
        counting.value_of_count[count] = values[std::min(count, steps_to_ink)];
    }
    return counting;
}

void merge_counts(std::uint8_t* total, const std::uint8_t* part, std::size_t size, bool saturates) {
    for (std::size_t i = 0; i < size; ++i) {
        total[i] = add_counts(total[i], part[i], saturates);
    }
}

void counts_to_values(picture* drawn, const plot_counting& counting) {
    // The spare byte after the last pixel is no count.
    for (std::size_t i = 0; i + 1 < drawn->image.size(); ++i) {
        drawn->image[i] = counting.value_of_count[drawn->image[i]];
    }
}

void flip_to_bgr(picture* drawn) {
    // The spare byte after the last pixel stays where it is.
    for (std::size_t i = 0; i + 2 < drawn->image.size(); i += 3) {
        std::swap(drawn->image[i], drawn->image[i + 2]);
    }
}
