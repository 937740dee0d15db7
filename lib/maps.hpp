// The maps of a checksum: its characters cut into digit groups, eight
// hexadecimal characters each, and one affine map built from each group.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "options_table.hpp"

// Eight hexadecimal characters cut into fields of 6, 6, 6, 6, 4 and 4 bits.
struct digit_group {
    std::uint8_t d0; // 6 bits: scale_x
    std::uint8_t d1; // 6 bits: scale_y
    std::uint8_t d2; // 6 bits: shear_y
    std::uint8_t d3; // 6 bits: shear_x
    std::uint8_t d4; // 4 bits: shift_x
    std::uint8_t d5; // 4 bits: shift_y
};

// Sends (x, y) to (a*x + b*y + e, c*x + d*y + f).
struct affine_map {
    double a, b, c, d, e, f;
};

// Decodes one character of the checksum: 0-9, a-f and A-F are their values,
// every other byte is 0 and still takes its place.
int hex_nibble(unsigned char byte);

// Packs the characters of one group into its six fields.
digit_group decode_group(const unsigned char characters[map_characters]);

// The digit groups of a checksum given as the characters that were read:
// the first map_count groups; characters missing at the end count as 0.
std::vector<digit_group> digit_groups_of(std::string_view characters, int map_count);

// The map of the given scales, shears and shifts.
affine_map map_of(double scale_x, double scale_y, double shear_y, double shear_x, double shift_x,
                  double shift_y);

// One map per digit group, in order.
std::vector<affine_map> build_maps(const std::vector<digit_group>& digit_groups);
