// The traced draw: md5's empty checksum at resolution 100, on two threads,
// in the mixed colouring, then encoded as PNG; through the public API alone.
#include <cstdio>
#include <cstring>

#include "tessadox/tessadox.h"

int main() {
    const char checksum[] = "d41d8cd98f00b204e9800998ecf8427e";
    tessadox_options* options = tessadox_options_new();
    tessadox_options_set(options, TESSADOX_RESOLUTION, 100);
    tessadox_options_set(options, TESSADOX_THREADS, 2);
    tessadox_options_set(options, TESSADOX_COLOR_MODE, TESSADOX_MIXED);
    tessadox_options_set(options, TESSADOX_SEED, 1700000000);
    tessadox_picture* picture = nullptr;
    const int drawn =
        tessadox_draw(checksum, std::strlen(checksum), options, nullptr, nullptr, &picture);
    unsigned char* png = nullptr;
    std::size_t size = 0;
    const int encoded = drawn == TESSADOX_OK ? tessadox_encode_png(picture, &png, &size) : drawn;
    std::printf("%s, %zu PNG bytes\n", tessadox_error_text(encoded), size);
    tessadox_png_free(png);
    tessadox_picture_free(picture);
    tessadox_options_free(options);
    return encoded == TESSADOX_OK ? 0 : 1;
}
