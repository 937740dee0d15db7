#include "hints.hpp"

#include "tessadox/tessadox.h"

namespace {

const std::string pipe_advice = "e.g. sha256sum FILE | tessadox -l 64 > FILE.png";

// The -l that fits a checksum of `digits` hexadecimal digits.
std::string length_hint(int digits, int fitting) {
    const std::string length = std::to_string(fitting);
    return "tessadox: the checksum has " + std::to_string(digits) + " hexadecimal digits; -l " +
           length + (fitting == digits ? " reads them all" : " reads the first " + length);
}

} // namespace

std::optional<std::string> input_hint(std::string_view read, std::string_view following,
                                      int checksum_length, bool input_is_terminal) {
    if (input_is_terminal) {
        return "tessadox: standard input is a terminal; pipe a checksum in, " + pipe_advice;
    }
    const std::string text = std::string(read) + std::string(following);
    // The input ended if a read gave fewer characters than asked for and
    // nothing more was at hand.
    const bool ended = following.empty() && read.size() < static_cast<std::size_t>(checksum_length);
    int digits = 0;
    int fitting = 0;
    switch (tessadox_checksum_advice(text.data(), text.size(), ended ? 1 : 0, checksum_length,
                                     &digits, &fitting)) {
    case TESSADOX_CHECKSUM_FITS:
        return std::nullopt;
    case TESSADOX_CHECKSUM_EMPTY:
        return "tessadox: standard input is empty; pipe a checksum in, " + pipe_advice;
    case TESSADOX_CHECKSUM_OTHER_LENGTH:
        return length_hint(digits, fitting);
    case TESSADOX_CHECKSUM_ESCAPED:
        return "tessadox: the line starts with a backslash, which checksum tools put before an "
               "escaped file name; give the tool the file on standard input, e.g. sha256sum < "
               "FILE";
    case TESSADOX_CHECKSUM_TAGGED:
        return "tessadox: the input is a tagged line, NAME (FILE) = CHECKSUM; run the checksum "
               "tool without --tag";
    default: // too few digits, or digits cut short by other characters
        return "tessadox: the input does not start with a hexadecimal checksum; pipe one in, " +
               pipe_advice;
    }
}
