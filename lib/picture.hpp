// The picture that the plotting pass draws into: the rule by which a point
// changes a pixel, the counts that the pass keeps instead, and what becomes
// of them, the counts of several parts merged and turned into values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The picture: `resolution` rows of 3 x resolution bytes, red, green and
// blue, the top row first. The chaos game's x coordinate selects the row.
struct picture {
    int resolution = 0;
    // One spare byte after the last pixel: the plotting loop reads and writes
    // four bytes at a pixel, and leaves the fourth as it was.
    std::vector<std::uint8_t> image;
};

// A picture of the given size with every byte the low byte of `background`.
picture blank_picture(int resolution, int background);

// Plots a point of colour `color` on the pixel's three bytes under the
// colouring `color_mode`: each channel that the colour's three low bits
// select moves one step towards the ink value 255 - background, wrapping in
// 8 bits, and stops there; the gray colouring paints the ink's low byte.
void plot_pixel(std::uint8_t* pixel, int color, int background, int color_mode);

// Counted plots. A channel's value depends only on how many points were
// plotted on it, not on their order: it moves one step from the background
// towards the ink per plot, and stops there, or, for a background outside
// 0 to 255, never stops and wraps; in the gray colouring the first plot
// paints the ink and the rest change nothing. So the plotting loop lets each
// channel count its plots, by one byte-wise add of the point's colour (one
// per selected channel; count_plot in step.hpp), and the counts are turned
// into values once, at the end.
//
// Every count starts at 0. A channel that stops does so after at most 255
// plots, so its count may saturate at 255. A channel that never stops needs
// only its count modulo 256: the add wraps.
struct plot_counting {
    bool saturates;
    std::uint8_t value_of_count[256];
};

// Derived from plot_pixel itself, so that the two cannot disagree.
plot_counting counting_for(int background, int color_mode);

// Adds `part`'s counts to `total`'s, byte by byte.
void merge_counts(std::uint8_t* total, const std::uint8_t* part, std::size_t size, bool saturates);

// Turns every count of the picture into its channel's value.
void counts_to_values(picture* drawn, const plot_counting& counting);

// Swaps every pixel's red and blue, for a picture written blue, green, red.
void flip_to_bgr(picture* drawn);
