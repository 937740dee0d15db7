/*
 * Turns a checksum's characters into affine maps: digit_groups_of cuts the text into groups of
 * map_characters bytes, decode_group reads each group as a 32-bit number split from the top into
 * six bit fields, and build_maps rescales those fields into the scales, shears and shifts that
 * map_of composes.
 */
#include "maps.hpp"

int hex_nibble(unsigned char byte) {
    if (byte >= '0' && byte <= '9') {
        return byte - '0';
    }
    if (byte >= 'a' && byte <= 'f') {
        return byte - 'a' + 10;
    }
    if (byte >= 'A' && byte <= 'F') {
        return byte - 'A' + 10;
    }
    return 0;
}

digit_group decode_group(const unsigned char characters[map_characters]) {
    std::uint32_t h = 0;
    for (int i = 0; i < map_characters; ++i) {
        // The first character lands in the top nibble: "04000000" gives h = 1 << 26, so d0 = 1 and
        // every other field is 0.
        h = h << 4 | static_cast<std::uint32_t>(hex_nibble(characters[i]));
    }
    return digit_group{
        static_cast<std::uint8_t>(h >> 26 & 63), static_cast<std::uint8_t>(h >> 20 & 63),
        static_cast<std::uint8_t>(h >> 14 & 63), static_cast<std::uint8_t>(h >> 8 & 63),
        static_cast<std::uint8_t>(h >> 4 & 15),  static_cast<std::uint8_t>(h & 15),
    };
}

std::vector<digit_group> digit_groups_of(std::string_view characters, int map_count) {
    std::vector<digit_group> digit_groups;
    for (int i = 0; i < map_count; ++i) {
        unsigned char group[map_characters] = {};
        const std::size_t first = map_characters * static_cast<std::size_t>(i);
        if (first < characters.size()) {
            // A short last group keeps the zero bytes of its initializer, and those decode as 0.
            characters.copy(reinterpret_cast<char*>(group), sizeof group, first);
        }
        digit_groups.push_back(decode_group(group));
    }
    return digit_groups;
}

affine_map map_of(double scale_x, double scale_y, double shear_y, double shear_x, double shift_x,
                  double shift_y) {
    // The linear part is diag(scale_x, scale_y) times [[1, shear_x], [0, 1]] times [[1, 0],
    // [shear_y, 1]], so with both shears 0 it holds only the scales.
    return affine_map{(shear_y * shear_x + 1) * scale_x,
                      shear_x * scale_x,
                      scale_y * shear_y,
                      scale_y,
                      shift_x,
                      shift_y};
}

// The product with 0.3 first, then the exact division, then the sum: another
// order changes the last bit of the scale for some digits.
static double scale_of(int digit) {
    return digit * 0.3 / 64 + 0.3;
}

std::vector<affine_map> build_maps(const std::vector<digit_group>& digit_groups) {
    std::vector<affine_map> maps;
    for (const digit_group& g : digit_groups) {
        // Scales run from 0.3 to 0.5953125, shears from -1 to 0.96875, and shifts from -0.25 to
        // 0.21875.
        maps.push_back(map_of(scale_of(g.d0), scale_of(g.d1), g.d2 / 32.0 - 1, g.d3 / 32.0 - 1,
                              g.d4 / 32.0 - 0.25, g.d5 / 32.0 - 0.25));
    }
    return maps;
}
