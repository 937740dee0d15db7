// The public C API: options in, a picture out, PNG bytes from it. Each call
// checks its arguments, turns the engine's failures into codes, and lets no
// C++ exception out.
#include "tessadox/tessadox.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "maps.hpp"
#include "options_table.hpp"
#include "png_output.hpp"
#include "random_stream.hpp"
#include "render.hpp"

// The handle behind the C API's options: one value per option, indexed by the option's number,
// which every getter checks against the table before indexing.
struct tessadox_options {
    option_values values;
};

// The options kept here are the resolved ones, not the caller's, so tessadox_picture_option and
// the PNG look report what the draw used, even where resolution changed a value.
struct tessadox_picture {
    picture drawn;
    option_values options; // as the draw resolved them
};

namespace {

// The background is narrowed to int, and transparency is on only when the option holds exactly 1;
// any other value gives an opaque picture.
png_look look_of(const option_values& options) {
    return png_look{static_cast<int>(options.value[TESSADOX_BACKGROUND]),
                    options.value[TESSADOX_TRANSPARENT] == 1};
}

} // namespace

tessadox_options* tessadox_options_new(void) {
    // The nothrow form answers null when memory runs out instead of throwing, since no exception
    // may cross the C boundary; values start at the table's defaults.
    return new (std::nothrow) tessadox_options{default_option_values()};
}

tessadox_options* tessadox_options_copy(const tessadox_options* options) {
    // A null source gives null; otherwise the whole value array is copied, so the two handles
    // change independently.
    return options == nullptr ? nullptr : new (std::nothrow) tessadox_options{*options};
}

void tessadox_options_free(tessadox_options* options) {
    delete options;
}

int tessadox_options_set(tessadox_options* options, int option, long long value) {
    // The table's code is passed through unchanged, so the caller sees TESSADOX_CLAMPED as well as
    // refusals from set_option.
    return options == nullptr ? TESSADOX_E_ARGUMENT : set_option(&options->values, option, value);
}

int tessadox_options_get(const tessadox_options* options, int option, long long* value) {
    if (options == nullptr || value == nullptr) {
        return TESSADOX_E_ARGUMENT;
    }
    // rule_of answers null for a number with no rule, so an out-of-table option is refused before
    // it can index the value array.
    if (rule_of(option) == nullptr) {
        return TESSADOX_E_UNKNOWN_OPTION;
    }
    *value = options->values.value[option];
    return TESSADOX_OK;
}

int tessadox_option_count(void) {
    return option_count;
}

int tessadox_option_by_name(const char* name) {
    return name == nullptr ? TESSADOX_E_ARGUMENT : option_named(name);
}

const char* tessadox_option_name(int option) {
    const option_rule* rule = rule_of(option);
    return rule == nullptr ? nullptr : rule->name.data();
}

int tessadox_option_range(int option, long long* default_value, long long* lowest,
                          long long* highest) {
    const option_rule* rule = rule_of(option);
    if (rule == nullptr) {
        return TESSADOX_E_UNKNOWN_OPTION;
    }
    // Each output pointer is optional and skipped when null, so a caller can ask for a single
    // bound, as the Python binding asks for the lowest value alone.
    if (default_value != nullptr) {
        *default_value = rule->default_value;
    }
    if (lowest != nullptr) {
        *lowest = rule->lowest;
    }
    if (highest != nullptr) {
        *highest = rule->highest;
    }
    return TESSADOX_OK;
}

int tessadox_option_value_by_name(int option, const char* name, long long* value) {
    const option_rule* rule = rule_of(option);
    if (rule == nullptr) {
        return TESSADOX_E_UNKNOWN_OPTION;
    }
    if (name == nullptr || value == nullptr) {
        return TESSADOX_E_ARGUMENT;
    }
    // The position of a matching name is the value: a name found at index 2 gives 2. Empty entries
    // stand for unnamed values and never match.
    for (std::size_t i = 0; i < rule->value_names.size(); ++i) {
        if (!rule->value_names[i].empty() && rule->value_names[i] == name) {
            *value = static_cast<long long>(i);
            return TESSADOX_OK;
        }
    }
    // No name matched, so the name is reported as out of range rather than as an unknown option.
    return TESSADOX_E_RANGE;
}

const char* tessadox_option_value_name(int option, long long value) {
    const option_rule* rule = rule_of(option);
    // Bounds are checked before indexing, so a negative value or one past the names gives null, as
    // does an unnamed value.
    if (rule == nullptr || value < 0 || value >= static_cast<long long>(rule->value_names.size()) ||
        rule->value_names[value].empty()) {
        return nullptr;
    }
    return rule->value_names[value].data();
}

int tessadox_checksum_bytes(const tessadox_options* options) {
    if (options == nullptr) {
        return TESSADOX_E_ARGUMENT;
    }
    // A length of 0 means max_checksum_length; the result is rounded down to whole maps, so with
    // map_characters at 6 a length of 64 gives 6 × 10 = 60 bytes.
    const long long length = options->values.value[TESSADOX_CHECKSUM_LENGTH];
    return map_characters *
           static_cast<int>((length == 0 ? max_checksum_length : length) / map_characters);
}

int tessadox_plotting_steps(const tessadox_options* options, long long* steps) {
    if (options == nullptr || steps == nullptr) {
        return TESSADOX_E_ARGUMENT;
    }
    *steps = plotting_steps(options->values);
    return TESSADOX_OK;
}

int tessadox_draw(const void* checksum, std::size_t length, const tessadox_options* options,
                  tessadox_progress_fn progress, void* context, tessadox_picture** picture) {
    // The output is checked and cleared first, so every later failure leaves *picture null.
    if (picture == nullptr) {
        return TESSADOX_E_ARGUMENT;
    }
    *picture = nullptr;
    // A null checksum is accepted only with length 0, which reads as an empty checksum.
    if (options == nullptr || (checksum == nullptr && length > 0)) {
        return TESSADOX_E_ARGUMENT;
    }
    // Options that cannot be drawn are refused before any allocation or work, and the refusal's
    // code is returned as is.
    const int refusal = refusal_of(options->values);
    if (refusal != TESSADOX_OK) {
        return refusal;
    }
    const std::string_view characters =
        checksum == nullptr ? std::string_view{}
                            : std::string_view(static_cast<const char*>(checksum), length);
    // Allocation failures anywhere in the engine arrive here as std::bad_alloc and become
    // TESSADOX_E_NO_MEMORY, with *picture still null.
    try {
        // Values are resolved against the checksum itself; these resolved values, not the
        // caller's, drive the settings, the seed and the stored picture.
        const option_values resolved = resolved_for(options->values, characters);
        const settings run = settings_of(resolved);
        // The checksum's characters are split into one digit group for each of the run's maps, and
        // each group becomes an affine map.
        const std::vector<affine_map> maps = build_maps(digit_groups_of(characters, run.map_count));
        // The generator keeps the seconds modulo 2^32.
        random_stream draws(static_cast<unsigned>(resolved.value[TESSADOX_SEED]));
        rendering rendered =
            render(run, maps, draws, thread_plan{run.threads}, {progress, context});
        // Only a finished render yields a picture; a stop through the progress function or a
        // render that ran out of memory returns its code without one.
        switch (rendered.status) {
        case render_status::stopped:
            return TESSADOX_E_STOPPED;
        case render_status::out_of_memory:
            return TESSADOX_E_NO_MEMORY;
        case render_status::done:
            break;
        }
        *picture = new tessadox_picture{std::move(rendered.drawn), resolved};
    } catch (const std::bad_alloc&) {
        return TESSADOX_E_NO_MEMORY;
    }
    return TESSADOX_OK;
}

int tessadox_picture_size(const tessadox_picture* picture) {
    // A null picture has size 0 rather than an error code, as the answer is the resolution itself.
    return picture == nullptr ? 0 : picture->drawn.resolution;
}

const unsigned char* tessadox_picture_pixels(const tessadox_picture* picture) {
    // The pixels belong to the picture and stay valid only until tessadox_picture_free.
    return picture == nullptr ? nullptr : picture->drawn.image.data();
}

int tessadox_picture_option(const tessadox_picture* picture, int option, long long* value) {
    if (picture == nullptr || value == nullptr) {
        return TESSADOX_E_ARGUMENT;
    }
    if (rule_of(option) == nullptr) {
        return TESSADOX_E_UNKNOWN_OPTION;
    }
    *value = picture->options.value[option];
    return TESSADOX_OK;
}

void tessadox_picture_free(tessadox_picture* picture) {
    delete picture;
}

int tessadox_encode_png(const tessadox_picture* picture, unsigned char** png,
                        std::size_t* png_size) {
    // The outputs are checked and cleared before the picture, so on every failure the caller finds
    // a null buffer and a size of 0.
    if (png == nullptr || png_size == nullptr) {
        return TESSADOX_E_ARGUMENT;
    }
    *png = nullptr;
    *png_size = 0;
    if (picture == nullptr) {
        return TESSADOX_E_ARGUMENT;
    }
    png_bytes bytes;
    png_failure failure;
    int code;
    // encode_png's own failures come back as codes; only allocation failure is caught here.
    try {
        code = encode_png(picture->drawn, look_of(picture->options), &bytes, &failure);
    } catch (const std::bad_alloc&) {
        code = TESSADOX_E_NO_MEMORY;
    }
    // Whatever the encoder allocated before failing is released here, so the caller never owns a
    // partial buffer.
    if (code != TESSADOX_OK) {
        std::free(bytes.data);
        return code;
    }
    *png = bytes.data;
    *png_size = bytes.size;
    return TESSADOX_OK;
}

void tessadox_png_free(unsigned char* png) {
    std::free(png);
}

int tessadox_write_png(const tessadox_picture* picture, FILE* out) {
    return tessadox_write_png_with_message(picture, out, nullptr, 0);
}

int tessadox_write_png_with_message(const tessadox_picture* picture, FILE* out, char* message,
                                    std::size_t message_size) {
    // The message is emptied before anything else, so any result other than a PNG library failure
    // leaves an empty string.
    if (message != nullptr && message_size > 0) {
        *message = '\0';
    }
    if (picture == nullptr || out == nullptr) {
        return TESSADOX_E_ARGUMENT;
    }
    png_failure failure;
    int code;
    try {
        code = write_png(picture->drawn, look_of(picture->options), out, &failure);
    } catch (const std::bad_alloc&) {
        return TESSADOX_E_NO_MEMORY;
    }
    // Only a PNG library failure carries text; snprintf with "%s" copies it as plain text,
    // truncated to fit and always terminated.
    if (code == TESSADOX_E_PNG_ERROR && message != nullptr && message_size > 0) {
        std::snprintf(message, message_size, "%s", failure.message);
    }
    return code;
}

const char* tessadox_error_text(int code) {
    // Every code, known or not, gets a non-null sentence, so callers can print the result without
    // checking it.
    switch (code) {
    case TESSADOX_OK:
        return "no error";
    case TESSADOX_CLAMPED:
        return "the value was replaced by the nearest one the option takes";
    case TESSADOX_E_ARGUMENT:
        return "an argument is a null pointer";
    case TESSADOX_E_UNKNOWN_OPTION:
        return "no option has that number or name";
    case TESSADOX_E_RANGE:
        return "the value lies outside the option's range";
    case TESSADOX_E_TRANSPARENT_BACKGROUND:
        return "a transparent background must lie between 0 and 255";
    case TESSADOX_E_NO_MEMORY:
        return "there is not enough memory for the picture";
    case TESSADOX_E_STOPPED:
        return "the draw was stopped";
    case TESSADOX_E_TOO_MUCH_WORK:
        return "the picture takes more plotting steps than max_steps allows";
    case TESSADOX_E_PNG_ERROR:
        return "the PNG library failed while writing the picture";
    case TESSADOX_E_PNG_WRITE_STRUCT:
        return "the PNG library could not create its write structure";
    case TESSADOX_E_PNG_INFO_STRUCT:
        return "the PNG library could not create its info structure";
    default:
        return "unknown error code";
    }
}

const char* tessadox_version(void) {
    return TESSADOX_VERSION_STRING;
}
