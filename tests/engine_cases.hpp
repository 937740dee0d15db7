// What the tests of the engine's stages build their cases from: the maps of
// a checksum, the settings of a run as the options make them, random
// checksums, and the random step composed of its two halves.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "maps.hpp"
#include "options_table.hpp"
#include "step.hpp"

// The maps of every whole group of 8 characters.
inline std::vector<affine_map> maps_of(std::string_view checksum) {
    const int count = static_cast<int>(checksum.size()) / map_characters;
    return build_maps(digit_groups_of(checksum, count));
}

// The settings that options with these values make, the others at their
// defaults; values outside an option's range stand, as the engine takes
// any int that the options let through.
inline settings run_of(int map_count, int resolution, int intensity = 30,
                       int color_mode = color_mixed, int background = 0) {
    option_values options = default_option_values();
    options.value[TESSADOX_CHECKSUM_LENGTH] = map_count * map_characters;
    options.value[TESSADOX_RESOLUTION] = resolution;
    options.value[TESSADOX_INTENSITY] = intensity;
    options.value[TESSADOX_COLOR_MODE] = color_mode;
    options.value[TESSADOX_BACKGROUND] = background;
    return settings_of(options);
}

// `digits` random lower-case hexadecimal digits.
template <typename random_engine>
std::string random_checksum(random_engine& generator, int digits) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string checksum;
    for (int i = 0; i < digits; ++i) {
        checksum += hex[generator() % 16];
    }
    return checksum;
}

// One step of the plotting pass as its definition reads: the map choice
// with its colour rule, then the map.
template <typename draw_source>
void random_step(const std::vector<affine_map>& maps, int color_mode, draw_source& draws,
                 int* current_color, double* x, double* y) {
    const int k = choose_map(color_mode, static_cast<int>(maps.size()), draws, current_color);
    apply_map(maps[k], x, y, *x, *y);
}
