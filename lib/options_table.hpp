// The options of a draw: one table that says, for each option, its name,
// default, range and what becomes of a value outside the range. Setting,
// reading, naming and the clients' own option names all come from it, and
// so do the settings that every later stage reads.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <string_view>

#include "tessadox/tessadox.h"

inline constexpr int max_resolution = 1000;     // the largest picture, 1000 x 1000 pixels
inline constexpr int map_characters = 8;        // hexadecimal characters that make one map
inline constexpr int max_checksum_length = 128; // 16 maps
inline constexpr int max_maps = max_checksum_length / map_characters;

inline constexpr int color_gray = TESSADOX_GRAY;
inline constexpr int color_mixed = TESSADOX_MIXED;
inline constexpr int color_areas = TESSADOX_AREAS;

struct option_rule {
    std::string_view name;
    long long default_value;
    long long lowest, highest;
    // What is stored instead of a value below `lowest` or above `highest`;
    // none: such a value is refused.
    std::optional<long long> below, above;
    // 0 stands for itself although it lies below `lowest`: the checksum's
    // own length.
    bool zero_is_own_length = false;
    // The names of the values 0, 1, ... where they have names.
    std::array<std::string_view, 3> value_names{};
};

namespace option_table {
inline constexpr long long int_lowest = INT_MIN;
inline constexpr long long int_highest = INT_MAX;
inline constexpr std::nullopt_t refused = std::nullopt;

// In option number order, from TESSADOX_RESOLUTION on.
inline constexpr option_rule rules[] = {
    // The command lowers a resolution above the largest rather than refusing it.
    {"resolution", 300, 1, max_resolution, refused, max_resolution},
    {"background", 0, int_lowest, int_highest, refused, refused},
    {"intensity", 30, int_lowest, int_highest, refused, refused},
    // Too long falls back to md5's 32, as does too short: fewer than 8
    // characters would leave no map to choose from.
    {"checksum_length", 32, map_characters, max_checksum_length, 32, 32, true},
    {"color_mode",
     TESSADOX_MIXED,
     TESSADOX_GRAY,
     TESSADOX_AREAS,
     refused,
     refused,
     false,
     {"gray", "mixed", "areas"}},
    {"flip_bgr", 0, 0, 1, refused, refused},
    {"transparent", 0, 0, 1, refused, refused},
    {"seed", 0, 0, LLONG_MAX, refused, refused},
    {"threads", 0, 0, 256, refused, refused},
    {"max_steps", 0, 0, LLONG_MAX, refused, refused},
};
} // namespace option_table

// Options are numbered 1 to option_count, one for each rule of the table.
inline constexpr int option_count = static_cast<int>(std::size(option_table::rules));
static_assert(TESSADOX_MAX_STEPS == option_count, "the header's last option is the table's last");

// The rule of option number `option`, or nullptr for a number that is no
// option.
const option_rule* rule_of(int option);

// The number of the option called `name`, or TESSADOX_E_UNKNOWN_OPTION.
int option_named(std::string_view name);

// Every option's value, by number; slot 0 is unused.
struct option_values {
    std::array<long long, option_count + 1> value{};
};

option_values default_option_values();

// Stores `value` in `option` by its rule: TESSADOX_OK, TESSADOX_CLAMPED, or
// a refusal that leaves *values as they were.
int set_option(option_values* values, int option, long long value);

// The checksum length that 0 stands for: the checksum's leading
// hexadecimal digits, rounded down to whole maps, from one map to the most.
int own_checksum_length(std::string_view checksum);

// The options with the checksum length that a draw of `checksum` reads in
// place of 0.
option_values resolved_for(option_values options, std::string_view checksum);

// Why a draw with these options is refused before it starts, or
// TESSADOX_OK.
int refusal_of(const option_values& options);

// The number of steps of the plotting pass, its warm-up included: the same
// for every checksum length.
std::int64_t plotting_steps(const option_values& options);

// The warm-up of the plotting pass, the rule that every part of the engine
// reads from here: a pass takes at least its 50 x R steps, and they draw
// nothing, nor does the step after them, so that the first step to draw is
// the one with index 50 x R + 1.
struct warm_up {
    std::int64_t steps;
    std::int64_t first_plotted_step;
};

warm_up warm_up_of(int resolution);

// What every later stage reads of a draw's options, all from the table:
// made by settings_of alone, with no value of its own.
struct settings {
    int resolution;     // width and height of the picture
    int background;     // 0 black, 255 white; any int stands
    int map_count;      // from the resolved checksum length
    int color_mode;     // color_gray, color_mixed or color_areas
    bool flip_bgr;      // write blue-green-red
    int threads;        // asked for; 0: as the machine suits
    std::int64_t steps; // of the plotting pass, as plotting_steps counts them
};

// The settings of options whose checksum length is resolved.
settings settings_of(const option_values& options);
