// The one rule for telling a user that the text given is likely not the
// checksum meant: the command words it on standard error, the page under
// its field, and the bindings refuse what holds no checksum at all.
#include <algorithm>
#include <cctype>
#include <string_view>

#include "options_table.hpp"
#include "tessadox/tessadox.h"

namespace {

bool is_hex_digit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

bool is_blank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// "NAME (FILE) = CHECKSUM", as checksum tools write with --tag.
bool is_tagged_line(std::string_view text) {
    const auto name_end = std::find_if_not(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-';
    });
    return name_end != text.begin() && text.substr(name_end - text.begin()).starts_with(" (");
}

struct advice {
    int kind;
    int fitting_length;
};

advice advice_on(std::string_view text, bool complete, int checksum_length, std::size_t digits) {
    if (text.empty()) {
        return {TESSADOX_CHECKSUM_EMPTY, 0};
    }
    const int read_length = checksum_length == 0
                                ? own_checksum_length(text)
                                : checksum_length / map_characters * map_characters;
    // The checksum's end is known where a blank follows it or the input
    // ends with it; a longer one may still come otherwise.
    const bool ended = digits < text.size() ? is_blank(text[digits]) : complete;
    if (ended) {
        const int fitting = static_cast<int>(std::min<std::size_t>(digits, max_checksum_length)) /
                            map_characters * map_characters;
        if (fitting >= map_characters && fitting != read_length) {
            return {TESSADOX_CHECKSUM_OTHER_LENGTH, fitting};
        }
    }
    const std::size_t read =
        std::min(text.size(), static_cast<std::size_t>(std::max(read_length, 0)));
    if (digits >= read && digits >= map_characters) {
        return {TESSADOX_CHECKSUM_FITS, 0}; // every character read is a digit of the checksum
    }
    if (text.front() == '\\') {
        return {TESSADOX_CHECKSUM_ESCAPED, 0};
    }
    if (is_tagged_line(text)) {
        return {TESSADOX_CHECKSUM_TAGGED, 0};
    }
    if (digits >= map_characters) {
        return {TESSADOX_CHECKSUM_CUT, 0};
    }
    return {digits > 0 && ended ? TESSADOX_CHECKSUM_SHORT : TESSADOX_CHECKSUM_NOT_HEXADECIMAL, 0};
}

} // namespace

extern "C" int tessadox_checksum_advice(const void* text, size_t length, int complete,
                                        int checksum_length, int* digits, int* fitting_length) {
    if (text == nullptr && length > 0) {
        return TESSADOX_E_ARGUMENT;
    }
    const std::string_view characters(static_cast<const char*>(text), text == nullptr ? 0 : length);
    const std::size_t leading = static_cast<std::size_t>(
        std::find_if_not(characters.begin(), characters.end(), is_hex_digit) - characters.begin());
    const advice answer = advice_on(characters, complete != 0, checksum_length, leading);
    if (digits != nullptr) {
        *digits = static_cast<int>(std::min<std::size_t>(leading, 1 << 30));
    }
    if (fitting_length != nullptr) {
        *fitting_length = answer.fitting_length;
    }
    return answer.kind;
}
