/*
 * Reads and writes option values through the rule table: set_option stores, clamps or refuses a
 * value, resolved_for replaces a checksum length of 0 by the checksum's own, and refusal_of and
 * settings_of read the result. settings_of divides the stored checksum length by map_characters,
 * so options must pass through resolved_for first, or a length of 0 gives no maps.
 */
#include "options_table.hpp"

#include <algorithm>
#include <cctype>

const option_rule* rule_of(int option) {
    return option >= 1 && option <= option_count ? &option_table::rules[option - 1] : nullptr;
}

int option_named(std::string_view name) {
    for (int option = 1; option <= option_count; ++option) {
        if (option_table::rules[option - 1].name == name) {
            return option;
        }
    }
    return TESSADOX_E_UNKNOWN_OPTION;
}

option_values default_option_values() {
    option_values values;
    for (int option = 1; option <= option_count; ++option) {
        values.value[option] = option_table::rules[option - 1].default_value;
    }
    return values;
}

int set_option(option_values* values, int option, long long value) {
    const option_rule* rule = rule_of(option);
    if (rule == nullptr) {
        return TESSADOX_E_UNKNOWN_OPTION;
    }
    if ((value >= rule->lowest && value <= rule->highest) ||
        (value == 0 && rule->zero_is_own_length)) {
        values->value[option] = value;
        return TESSADOX_OK;
    }
    // Out of range picks the rule's replacement: checksum_length 4 stores 32 and returns
    // TESSADOX_CLAMPED, and resolution 2000 stores 1000, while resolution 0 has no `below` and is
    // refused with values untouched.
    const std::optional<long long> instead = value < rule->lowest ? rule->below : rule->above;
    if (!instead) {
        return TESSADOX_E_RANGE;
    }
    values->value[option] = *instead;
    return TESSADOX_CLAMPED;
}

int own_checksum_length(std::string_view checksum) {
    const auto digits = std::find_if_not(
        checksum.begin(),
        checksum.begin() + std::min<std::size_t>(checksum.size(), max_checksum_length),
        [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
    // Leading digits are counted over at most the first 128 characters, then rounded down: 20
    // digits give 2 maps, 16 characters, and no digit at all still gives one map, 8.
    const int length = static_cast<int>(digits - checksum.begin()) / map_characters;
    return std::max(length, 1) * map_characters;
}

option_values resolved_for(option_values options, std::string_view checksum) {
    if (options.value[TESSADOX_CHECKSUM_LENGTH] == 0) {
        options.value[TESSADOX_CHECKSUM_LENGTH] = own_checksum_length(checksum);
    }
    return options;
}

warm_up warm_up_of(int resolution) {
    const std::int64_t steps = 50 * std::int64_t{resolution};
    return warm_up{steps, steps + 1};
}

int refusal_of(const option_values& options) {
    // libpng warns of a transparent gray whose low 16 bits, the level
    // written, lie above 255, and writes nothing.
    if (options.value[TESSADOX_TRANSPARENT] == 1 &&
        static_cast<std::uint16_t>(options.value[TESSADOX_BACKGROUND]) > 255) {
        return TESSADOX_E_TRANSPARENT_BACKGROUND;
    }
    const long long bound = options.value[TESSADOX_MAX_STEPS];
    // A max_steps of 0 sets no bound; otherwise resolution 300 with intensity 30 needs 2,700,000
    // steps and is refused under a bound of 1,000,000.
    if (bound > 0 && plotting_steps(options) > bound) {
        return TESSADOX_E_TOO_MUCH_WORK;
    }
    return TESSADOX_OK;
}

std::int64_t plotting_steps(const option_values& options) {
    // A picture has at most 1000 pixels a side, so the product stays far
    // inside 64 bits.
    const std::int64_t resolution = options.value[TESSADOX_RESOLUTION];
    const std::int64_t all = options.value[TESSADOX_INTENSITY] * resolution * resolution;
    // Intensity may be 0 or negative, so the warm-up's 50 x R steps are the least a pass takes.
    return std::max(warm_up_of(static_cast<int>(resolution)).steps, all);
}

settings settings_of(const option_values& options) {
    const auto value = [&](int option) { return static_cast<int>(options.value[option]); };
    return settings{.resolution = value(TESSADOX_RESOLUTION),
                    .background = value(TESSADOX_BACKGROUND),
                    .map_count = value(TESSADOX_CHECKSUM_LENGTH) / map_characters,
                    .color_mode = value(TESSADOX_COLOR_MODE),
                    .flip_bgr = value(TESSADOX_FLIP_BGR) == 1,
                    .threads = value(TESSADOX_THREADS),
                    .steps = plotting_steps(options)};
}
