/*
 * Builds the HTML home page as one string: a form that sends a checksum to /draw, a table of the
 * URL forms, a table of the picture options, and example pictures. The option table comes from the
 * library's option names, ranges and value names for each option that picture_options lists.
 * Options whose library range tells a reader nothing useful get text written here instead, and
 * max_steps shapes the intensity row. The same example checksum appears in the form's placeholder,
 * the URL table and the example images.
 */
#include "home_page.hpp"

#include <string_view>

#include "request.hpp"
#include "tessadox/tessadox.h"

namespace {

// The one checksum used in every example on the page.
constexpr char example[] = "9e107d9d372bb6826bd81d3542a419d6";

// Joins the names of every value from lowest to highest, inclusive, with ", ": three values give
// "a, b, c". Every value in that range must have a name.
std::string value_names(int option, long long lowest, long long highest) {
    std::string names;
    for (long long value = lowest; value <= highest; ++value) {
        names +=
            (names.empty() ? "" : ", ") + std::string(tessadox_option_value_name(option, value));
    }
    return names;
}

// What a value does to the picture, where the library's range (any int)
// says nothing useful.
std::string values_of(int option, long long lowest, long long highest, long long max_steps) {
    // Options that need their own wording are checked first; the rest are described by value names
    // or by a numeric range.
    if (option == TESSADOX_BACKGROUND) {
        return "0 (black) to 255 (white)";
    }
    if (option == TESSADOX_INTENSITY) {
        if (max_steps <= 0) {
            return "1 and up: plotting steps per pixel; the time grows with it";
        }
        long long side = 0;
        // Only the resolution's default goes into side. With a budget of 90,000,000 and a side of
        // 300, the row reads 90,000,000 / 90,000 = 1000 at 300 pixels; the division rounds down.
        tessadox_option_range(TESSADOX_RESOLUTION, &side, nullptr, nullptr);
        return "1 to what this server's budget of " + std::to_string(max_steps) +
               " plotting steps allows: budget &divide; resolution&sup2;, " +
               std::to_string(max_steps / (side * side)) + " at " + std::to_string(side) +
               " pixels";
    }
    if (option == TESSADOX_CHECKSUM_LENGTH) {
        return "0 (the checksum's own), or 8 to 128, a multiple of 8";
    }
    if (option == TESSADOX_SEED) {
        return "0 to 2<sup>63</sup> &minus; 1, taken modulo 2<sup>32</sup>, 0 as 1";
    }
    // If the lowest value has a name, the option is listed by its names; otherwise by its numeric
    // range.
    if (tessadox_option_value_name(option, lowest)) {
        return value_names(option, lowest, highest);
    }
    return std::to_string(lowest) + " to " + std::to_string(highest);
}

std::string options_rows(long long max_steps) {
    std::string rows;
    for (const int option : picture_options()) {
        long long fallback = 0, lowest = 0, highest = 0;
        tessadox_option_range(option, &fallback, &lowest, &highest);
        // The server's own default: a checksum at its own length.
        const char* named = tessadox_option_value_name(option, fallback);
        // Every other default is shown by its name when it has one, and as a number otherwise.
        const std::string shown = option == TESSADOX_CHECKSUM_LENGTH ? "0"
                                  : named                            ? named
                                                                     : std::to_string(fallback);
        // A narrow screen breaks a name at its underscores alone.
        std::string name;
        // For example, "color_mode" becomes "color_<wbr>mode".
        for (const char c : std::string_view(tessadox_option_name(option))) {
            name += c == '_' ? "_<wbr>" : std::string(1, c);
        }
        // The three cells follow the header: name, values, default.
        rows += "<tr><td><code>" + name + "</code></td><td>" +
                values_of(option, lowest, highest, max_steps) + "</td><td>" + shown +
                "</td></tr>\n";
    }
    return rows;
}

std::string picture(const std::string& url) {
    std::string html;
    // Only & is escaped, since the URLs built on this page hold & between query pairs: "a?x=1&y=2"
    // becomes "a?x=1&amp;y=2".
    for (char c : url) {
        html += c == '&' ? std::string("&amp;") : std::string(1, c);
    }
    // The same escaped text serves as the image source, the link and the visible caption, and each
    // picture is shown at 128 by 128.
    return "<figure><img src=\"" + html + "\" width=\"128\" height=\"128\" alt=\"\">" +
           "<figcaption><a href=\"" + html + "\"><code>" + html +
           "</code></a></figcaption></figure>\n";
}

// A plain GET: /draw sends the browser on to the picture's own URL.
std::string form() {
    // The fields reach /draw as the query parameters checksum, resolution and color_mode. The
    // bounds 1 to 1000 and the starting value 300 are checks in the browser's form.
    return "<form action=\"/draw\" method=\"get\">\n"
           "<p><label>Your checksum <input name=\"checksum\" required autocomplete=\"off\" "
           "spellcheck=\"false\" placeholder=\"" +
           std::string(example) +
           "\"></label></p>\n"
           "<p><label>Resolution <input name=\"resolution\" type=\"number\" min=\"1\" "
           "max=\"1000\" value=\"300\"></label> "
           "<label>Colours <select name=\"color_mode\"><option>mixed</option>"
           "<option>areas</option><option>gray</option></select></label> "
           "<button>Draw</button></p>\n</form>\n";
}

} // namespace

// The library version is written into the text, and max_steps only reaches the intensity row.
std::string home_page(long long max_steps) {
    // A std::string copy, so the example can be joined to literals with +.
    const std::string hex = example;
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>tessadox-server</title>\n"
           "<style>body{font-family:sans-serif;max-width:48em;margin:2em auto;padding:0 1em}"
           "figure{display:inline-block;margin:0 1em 1em 0;max-width:100%}"
           "figcaption{overflow-wrap:anywhere}"
           ".scroll{overflow-x:auto}table{border-collapse:collapse}"
           "td,th{padding:.2em .6em;text-align:left;vertical-align:top}"
           ".forms code,.settings "
           "td+td{overflow-wrap:anywhere}input,select,button{font:inherit;max-width:100%}"
           "input[name=checksum]{width:100%;box-sizing:border-box}"
           "</style></head><body>\n"
           "<h1>Checksums as pictures, by URL</h1>\n"
           "<p>Each URL names a picture that never changes: the same URL gives the same PNG "
           "bytes from every copy of this server, in every version with the major number of this "
           "one, <code>" +
           std::string(tessadox_version()) + "</code>.</p>\n" + form() +
           "<div class=\"scroll\"><table class=\"forms\"><tr><th>form</th><th>example</th></tr>\n"
           "<tr><td><code>/v1/&lt;hex&gt;.png</code></td><td><code>/v1/" +
           hex +
           ".png</code></td></tr>\n"
           "<tr><td><code>/v1/&lt;hex&gt;.png?name=value&amp;...</code></td><td><code>/v1/" +
           hex +
           ".png?resolution=128&amp;color_mode=areas</code></td></tr>\n"
           "<tr><td><code>/v1/name=value/.../&lt;hex&gt;.png</code></td><td><code>/v1/"
           "resolution=128/color_mode=areas/" +
           hex +
           ".png</code></td></tr>\n"
           "</table></div>\n"
           "<p>The checksum is 1 to 128 hexadecimal digits, in either case, drawn at its own "
           "length. The settings:</p>\n"
           "<div class=\"scroll\"><table "
           "class=\"settings\"><tr><th>name</th><th>values</th><th>default</th></tr>\n" +
           options_rows(max_steps) + "</table></div>\n<h2>Examples</h2>\n" +
           picture("/v1/" + hex + ".png?resolution=128") +
           picture("/v1/" + hex + ".png?resolution=128&color_mode=areas") +
           picture("/v1/resolution=128/background=255/color_mode=gray/" + hex + ".png") +
           "<p><a href=\"/metrics\">/metrics</a> &middot; <a href=\"/healthz\">/healthz</a></p>\n"
           "</body></html>\n";
}
