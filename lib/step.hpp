// The step of the chaos game: the random step that chooses a map and its
// colour, the map applied, the point plotted as a count on its pixel, and
// the loops that play steps one after another or several parts of the pass
// side by side. The framing pass is steps too, plain ones.
//
// How the plotting loop is built: a step's draws are cheap, so a run is
// bound by the chain of map applications, each step's point waiting for the
// one before. Everything else a step does (the map choice, the pixel, the
// plot) stays off that chain and must not add branches that mispredict: the
// loop keeps what it reads in one record, works on x and y in one register,
// takes remainders by a mask where it can, tests the bounds with one
// comparison per index and plots by adding to a count, with no branch and no
// table lookup that depends on the random colour or on the pixel.
#pragma once

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include "maps.hpp"
#include "options_table.hpp"
#include "random_stream.hpp"

// Every operation on doubles rounds to double on every machine, as the
// build sees to: a wider format, such as the x87's, rounds the maps and the
// points differently.
static_assert(FLT_EVAL_METHOD == 0, "doubles must be computed as doubles");

// Each product rounded by itself, then the sum, then the shift: the build
// turns off contraction, so no fused multiply-add changes a bit of this.
inline void apply_map(const affine_map& map, double* new_x, double* new_y, double x, double y) {
    *new_x = (map.a * x + map.b * y) + map.e;
    *new_y = (map.c * x + map.d * y) + map.f;
}

// The random steps draw from a draw source: the run's random_stream, or in
// tests anything else that gives draws from 0 to 2^31 - 1 when called.

// One step of the framing pass: one draw chooses the map.
template <typename draw_source>
void apply_random_map_plain(const std::vector<affine_map>& maps, draw_source& draws, double* new_x,
                            double* new_y, double x, double y) {
    const std::uint32_t draw = draws();
    apply_map(maps[draw % maps.size()], new_x, new_y, x, y);
}

// The colour rule of the mixed colouring: an even draw gives the chosen map's
// colour, an odd one keeps the colour. Kept to a plain choice of two values,
// which g++ 12 turns into a conditional move: the parity is a coin toss,
// which a branch would mispredict every other step.
inline int mixed_color(int color, int k, std::uint32_t draw) {
    return (draw & 1) == 0 ? k + 1 : color;
}

// md5, sha256 and sha512 give 4, 8 and 16 maps: a count that is a power of
// two takes its remainders with a mask. Other counts divide: the division
// waits for nothing but its draw, so it runs ahead of the chain of points
// and costs the plotting pass no time.
bool is_power_of_two(int count);

// draw % count; power_of_two promises that the count is one.
template <bool power_of_two = false> inline int remainder_of(std::uint32_t draw, int count) {
    const std::uint32_t divisor = static_cast<std::uint32_t>(count);
    return static_cast<int>(power_of_two ? draw & (divisor - 1) : draw % divisor);
}

// Chooses the map of one plotting step and applies the colour rule of `mode`
// to *color: the map's draw comes first, then, in the mixed colouring, the
// colour's. The colour is 1 + the index of the map that last won the colour
// choice, 0 before any; its three low bits select red (1), green (2) and
// blue (4) for the plot.
template <bool power_of_two = false, typename draw_source>
inline int choose_map(int mode, int map_count, draw_source& draws, int* color) {
    const int k = remainder_of<power_of_two>(draws(), map_count);
    if (mode == color_areas) {
        *color = k + 1;
    } else if (mode == color_mixed) {
        *color = mixed_color(*color, k, draws());
    }
    return k;
}

// Where the attractor lies: the point (x, y) lands at
// ((x - center_x) * scale + 0.5, (y - center_y) * scale + 0.5) in the unit
// square, which the plot scales by the resolution.
struct frame {
    double center_x, center_y, scale;
};

// The frame of the box with the given bounds: its centre, and the scale that
// brings its larger side, widened by 5 %, to length 1.
inline frame frame_box(double least_x, double greatest_x, double least_y, double greatest_y) {
    const double width = (greatest_x - least_x) * 1.05;
    const double height = (greatest_y - least_y) * 1.05;
    const double larger_side = width > height ? width : height;
    frame framed;
    framed.scale = 1.0 / larger_side; // a box of zero size gives +infinity: nothing is drawn
    framed.center_x = (greatest_x + least_x) * 0.5;
    framed.center_y = (least_y + greatest_y) * 0.5;
    return framed;
}

// The framing pass: 60 x resolution plain steps from the origin, framing
// the points of the last tenth of them, all but the first, together with
// the origin.
template <typename draw_source>
frame frame_attractor(int resolution, const std::vector<affine_map>& maps, draw_source& draws) {
    const int unframed_steps = 50 * resolution;
    const int all_steps = 60 * resolution;
    double x = 0.0;
    double y = 0.0;
    int i = 0;
    for (; i < unframed_steps; ++i) {
        apply_random_map_plain(maps, draws, &x, &y, x, y);
    }
    // The box starts as the origin, so the origin is always framed too.
    double least_x = 0.0, greatest_x = 0.0, least_y = 0.0, greatest_y = 0.0;
    for (; i < all_steps; ++i) {
        apply_random_map_plain(maps, draws, &x, &y, x, y);
        if (i > unframed_steps) {
            // Comparisons with NaN are false, so a NaN point never enters the box.
            if (x < least_x) {
                least_x = x;
            }
            if (x > greatest_x) {
                greatest_x = x;
            }
            if (y < least_y) {
                least_y = y;
            }
            if (y > greatest_y) {
                greatest_y = y;
            }
        }
    }
    return frame_box(least_x, greatest_x, least_y, greatest_y);
}

// The plot counts instead of painting (picture.hpp says why): each selected
// channel of the pixel gains one. A channel that stops at its ink saturates
// at 255; one that never stops wraps. Of counts that each stopped at 255, a
// sum stops there too, so the order and the grouping of the adds change
// nothing.
inline std::uint8_t add_counts(std::uint8_t count, std::uint8_t more, bool saturates) {
    const unsigned sum = unsigned{count} + more;
    return static_cast<std::uint8_t>(saturates && sum > 255 ? 255 : sum);
}

// The bytes that a point of `color` adds to its pixel's counts: one per
// channel that the colour's three low bits select. The fourth byte, the next
// pixel's red, gets 0.
inline std::uint32_t count_mask(int color) {
    return (color & 1) | (color >> 1 & 1) << 8 | (color >> 2 & 1) << 16;
}

// Adds a point to its pixel's three counts, one byte at a time; the fourth
// byte is left alone. The same on every byte order: the mask's low byte
// goes to the first byte, red, whatever order the machine keeps a word in.
template <bool saturates> inline void count_plot_bytewise(std::uint8_t* pixel, std::uint32_t mask) {
    for (int channel = 0; channel < 3; ++channel) {
        pixel[channel] =
            add_counts(pixel[channel], static_cast<std::uint8_t>(mask >> 8 * channel), saturates);
    }
}

// Adds a point to its pixel's three counts. On x86-64 and in WebAssembly
// with its vector instructions one byte-wise add of four bytes, read and
// written at once (little-endian, like the mask; the fourth byte gets 0 and
// stays as it was); elsewhere byte by byte. In WebAssembly the byte-wise
// code is three loads, adds, compares, selects and stores that V8 compiles
// one by one, on every step of the plotting loop.
template <bool saturates> inline void count_plot(std::uint8_t* pixel, std::uint32_t mask) {
#if defined(__x86_64__)
    std::uint32_t counts;
    std::memcpy(&counts, pixel, sizeof counts);
    const __m128i a = _mm_cvtsi32_si128(static_cast<int>(counts));
    const __m128i b = _mm_cvtsi32_si128(static_cast<int>(mask));
    counts = static_cast<std::uint32_t>(
        _mm_cvtsi128_si32(saturates ? _mm_adds_epu8(a, b) : _mm_add_epi8(a, b)));
    std::memcpy(pixel, &counts, sizeof counts);
#elif defined(__wasm_simd128__)
    const v128_t a = wasm_v128_load32_zero(pixel);
    const v128_t b = wasm_u32x4_splat(mask);
    wasm_v128_store32_lane(pixel, saturates ? wasm_u8x16_add_sat(a, b) : wasm_i8x16_add(a, b), 0);
#else
    count_plot_bytewise<saturates>(pixel, mask);
#endif
}

// Two doubles in one register: x and y of the point, or two coefficients of
// a map, so that one instruction does the work of two. Each lane is rounded
// by itself, exactly as the scalar code rounds.
typedef double double2 __attribute__((vector_size(16)));

// A map as (x', y') = (diagonal * (x, y) + cross * (y, x)) + shift, that is
// (a x + b y + e, d y + c x + f): the second lane adds its two products in
// the other order, which gives the same sum to the last bit, since an IEEE
// sum does not depend on the order of its two terms. With the count mask of
// the map's colour in the areas colouring.
struct map_columns {
    double2 diagonal, cross, shift;
    std::uint32_t mask;
};

// What every step of the plotting pass reads, fixed for the whole pass.
struct plotting_setup {
    map_columns maps[max_maps];
    int map_count;
    std::uint32_t masks[8]; // the count mask of each colour
    double2 center, scale, size;
    int resolution;
    int draws_per_step;              // two in the mixed colouring, one in the others
    std::int64_t warm_up_steps;      // as warm_up_of gives them
    std::int64_t first_plotted_step; // as warm_up_of gives it
    std::int64_t steps;              // all of the pass's, as plotting_steps counts them
};

plotting_setup plotting_setup_for(const settings& run, const std::vector<affine_map>& maps,
                                  const frame& framed);

// The state of the chaos game between two steps.
struct game_position {
    double2 point;
    int current_color;
};

// Where the plotting pass starts, with no colour yet.
inline constexpr game_position starting_position{double2{1.0, 2.0}, 0};

// One step: the map choice with its colour rule, then apply_map on both
// coordinates at once.
template <int mode, bool power_of_two_maps, typename draw_source>
inline const map_columns& take_step(const plotting_setup& setup, draw_source& draws,
                                    game_position* at) {
    // The index as unsigned: never negative, and so taken without a sign
    // extension.
    const map_columns& m = setup.maps[static_cast<unsigned>(
        choose_map<power_of_two_maps>(mode, setup.map_count, draws, &at->current_color))];
    const double2 swapped = __builtin_shufflevector(at->point, at->point, 1, 0);
    at->point = (m.diagonal * at->point + m.cross * swapped) + m.shift;
    return m;
}

// The row and the column of the pixel that a point, scaled to the picture
// (R times its place in the unit square), falls in; false when it falls
// outside. Truncation toward zero sends (-1, 0) to index 0, so the drawn
// values are those in (-1, R). Tested on the double, which keeps NaN,
// infinities and values beyond the int range away from the conversion.
inline bool pixel_of_scaled_by_comparison(double2 scaled, int size, int* row, int* column) {
    if (!(scaled[0] > -1.0 && scaled[0] < size && scaled[1] > -1.0 && scaled[1] < size)) {
        return false;
    }
    *row = static_cast<int>(scaled[0]);
    *column = static_cast<int>(scaled[1]);
    return true;
}

// The same answer as pixel_of_scaled_by_comparison. On x86-64 both indices
// are truncated by one instruction first: cvttpd2dq answers INT_MIN for NaN,
// infinities and values beyond the int range, so one unsigned test per
// index covers every case. WebAssembly's truncation answers 0 for NaN, so
// there the four comparisons stay, made on both lanes at once and joined
// into one branch instead of four; then one instruction truncates both
// lanes. Left to itself, clang 14 splits that truncation into two scalar
// ones, which V8 compiles to a rounding, a conversion there and back and a
// branch each, in the plotting loop's every step: the empty asm statement
// keeps the vector whole.
inline bool pixel_of_scaled(double2 scaled, int size, int* row, int* column) {
#if defined(__x86_64__)
    const std::uint64_t both =
        static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_cvttpd_epi32(scaled)));
    *row = static_cast<int>(static_cast<std::uint32_t>(both));
    *column = static_cast<int>(both >> 32);
    return static_cast<unsigned>(*row) < static_cast<unsigned>(size) &&
           static_cast<unsigned>(*column) < static_cast<unsigned>(size);
#elif defined(__wasm_simd128__)
    const v128_t lanes = std::bit_cast<v128_t>(scaled);
    const v128_t inside = wasm_v128_and(wasm_f64x2_gt(lanes, wasm_f64x2_splat(-1.0)),
                                        wasm_f64x2_lt(lanes, wasm_f64x2_splat(size)));
    if (wasm_i64x2_bitmask(inside) != 3) {
        return false;
    }
    v128_t indices = wasm_i32x4_trunc_sat_f64x2_zero(lanes);
    __asm__("" : "+r"(indices));
    *row = wasm_i32x4_extract_lane(indices, 0);
    *column = wasm_i32x4_extract_lane(indices, 1);
    return true;
#else
    return pixel_of_scaled_by_comparison(scaled, size, row, column);
#endif
}

// Counts the point that a step reached with map `m` on its pixel, if it
// falls in the picture, in the colour that the colouring gives it.
template <int mode, bool saturates>
inline void plot_point(const plotting_setup& setup, const game_position& at, const map_columns& m,
                       std::uint8_t* counts) {
    const double2 half = {0.5, 0.5};
    int row, column;
    if (pixel_of_scaled(((at.point - setup.center) * setup.scale + half) * setup.size,
                        setup.resolution, &row, &column)) {
        // Unsigned, as row and column are by now: no sign extension.
        const unsigned resolution = static_cast<unsigned>(setup.resolution);
        std::uint8_t* const pixel =
            counts + 3 * (static_cast<unsigned>(row) * resolution + static_cast<unsigned>(column));
        count_plot<saturates>(pixel, mode == color_gray    ? count_mask(7)
                                     : mode == color_areas ? m.mask
                                                           : setup.masks[at.current_color & 7]);
    }
}

// Draws read straight from a block of the generator's sums.
struct sums_reader {
    const std::uint32_t* next;
    std::uint32_t operator()() {
        return *next++ >> 1;
    }
};

// Plays the steps with indices from `first` up to `end` on draws that are
// ready, and counts on `counts` (the picture's bytes) the point of every
// step from the setup's first plotted step on. Without `plotting` it only
// plays them: the lead-ins, and the limit that the benchmarks measure runs
// against.
template <int mode, bool power_of_two_maps, bool saturates, bool plotting = true>
inline void play_ready_steps(const plotting_setup& setup, game_position* at, sums_reader draws,
                             std::int64_t first, std::int64_t end, std::uint8_t* counts) {
    std::int64_t i = first;
    for (; i < end && (!plotting || i < setup.first_plotted_step); ++i) {
        take_step<mode, power_of_two_maps>(setup, draws, at);
    }
    for (; i < end; ++i) {
        const map_columns& m = take_step<mode, power_of_two_maps>(setup, draws, at);
        plot_point<mode, saturates>(setup, *at, m, counts);
    }
}

// Plays the steps with indices from `first` up to `end`, a block of the
// generator's draws at a time: within a block nothing but the steps runs,
// so the point, the colour and the place in the block stay in registers.
// One copy per colouring, kind of map count and kind of count, so that none
// of them is tested on every step.
template <int mode, bool power_of_two_maps, bool saturates, bool plotting = true>
game_position play_steps(const plotting_setup& setup, game_position at, random_stream& draws,
                         std::int64_t first, std::int64_t end, std::uint8_t* counts) {
    constexpr int draws_per_step = mode == color_mixed ? 2 : 1;
    std::int64_t i = first;
    while (i < end) {
        const std::int64_t ready_steps =
            std::min<std::int64_t>(end - i, draws.ready_count() / draws_per_step);
        if (ready_steps > 0) {
            play_ready_steps<mode, power_of_two_maps, saturates, plotting>(
                setup, &at, sums_reader{draws.ready()}, i, i + ready_steps, counts);
            draws.take(static_cast<int>(ready_steps * draws_per_step));
            i += ready_steps;
        } else {
            // The block ends within the step: its draws come one at a time,
            // the generator refilling on the way.
            std::uint32_t sums[draws_per_step];
            for (std::uint32_t& sum : sums) {
                sum = draws() << 1;
            }
            play_ready_steps<mode, power_of_two_maps, saturates, plotting>(
                setup, &at, sums_reader{sums}, i, i + 1, counts);
            ++i;
        }
    }
    return at;
}

// Several parts of the plotting pass played side by side. One chain of
// points cannot go faster than the latency of its map applications, each
// point waiting for the one before; parts that start at different steps of
// the pass do not wait for each other, so a loop that takes step k of every
// part side by side keeps the core's arithmetic units busy with the others'
// work while each part waits.

// A part being played: its position, the generator where its next draw
// comes from, and the index of its next step.
struct part_cursor {
    game_position at;
    random_stream draws;
    std::int64_t step;
};

// Plays `steps` steps of each of `part_count` parts on draws that are ready
// in every part's block, step k of all parts side by side, and counts every
// step's point on `counts`. Every step must be past the warm-up. The
// compiler unrolls the loop over the parts, so that each part's point,
// colour and place in its block stay in registers.
template <int mode, bool power_of_two_maps, bool saturates, int part_count>
[[gnu::noinline]] void play_ready_side_by_side(const plotting_setup& setup, part_cursor* parts,
                                               std::int64_t steps,
                                               std::uint8_t* __restrict counts) {
    game_position at[part_count];
    sums_reader draws[part_count];
    for (int c = 0; c < part_count; ++c) {
        at[c] = parts[c].at;
        draws[c] = sums_reader{parts[c].draws.ready()};
    }
    for (std::int64_t i = 0; i < steps; ++i) {
#pragma GCC unroll 8
        for (int c = 0; c < part_count; ++c) {
            const map_columns& m = take_step<mode, power_of_two_maps>(setup, draws[c], &at[c]);
            plot_point<mode, saturates>(setup, at[c], m, counts);
        }
    }
    for (int c = 0; c < part_count; ++c) {
        parts[c].at = at[c];
    }
}

// Plays `steps` steps of each of `part_count` parts, all past the warm-up,
// a stretch of ready draws at a time. Parts whose blocks start at the same
// draw (random_stream::start_block) run out of ready draws together; a step
// where one does not have them is played one part at a time, each part's
// generator refilling on the way.
template <int mode, bool power_of_two_maps, bool saturates, int part_count>
void play_side_by_side(const plotting_setup& setup, part_cursor* parts, std::int64_t steps,
                       std::uint8_t* counts) {
    constexpr int draws_per_step = mode == color_mixed ? 2 : 1;
    std::int64_t done = 0;
    while (done < steps) {
        int ready = parts[0].draws.ready_count();
        for (int c = 1; c < part_count; ++c) {
            ready = std::min(ready, parts[c].draws.ready_count());
        }
        const std::int64_t ready_steps =
            std::min<std::int64_t>(steps - done, ready / draws_per_step);
        const std::int64_t played = std::max<std::int64_t>(ready_steps, 1);
        if (ready_steps > 0) {
            play_ready_side_by_side<mode, power_of_two_maps, saturates, part_count>(
                setup, parts, ready_steps, counts);
            for (int c = 0; c < part_count; ++c) {
                parts[c].draws.take(static_cast<int>(ready_steps * draws_per_step));
            }
        } else {
            for (int c = 0; c < part_count; ++c) {
                part_cursor& one = parts[c];
                one.at = play_steps<mode, power_of_two_maps, saturates>(
                    setup, one.at, one.draws, one.step, one.step + 1, counts);
            }
        }
        for (int c = 0; c < part_count; ++c) {
            parts[c].step += played;
        }
        done += played;
    }
}

using step_player = game_position (*)(const plotting_setup&, game_position, random_stream&,
                                      std::int64_t, std::int64_t, std::uint8_t*);
using side_by_side_player = void (*)(const plotting_setup&, part_cursor*, std::int64_t,
                                     std::uint8_t*);

// The most parts that one thread plays side by side: the number that plays
// every colouring fastest (fastest_side_by_side in step.cpp). Stretches too
// short for that many take fewer, so the loops for 2 to max_side_by_side
// parts are compiled, and no others.
inline constexpr int max_side_by_side = 4;

// The copies of the loops for a run, instantiated in step.cpp alone: one of
// play_steps that plots, one that only plays (the same for every kind of map
// count and of count, since it runs only the short lead-ins); the copies of
// play_side_by_side by their number of parts (none for 0 and 1); and the
// number of parts side by side that plays this colouring fastest; and
// whether the counts that they plot saturate (picture.hpp).
struct step_players {
    step_player plotting, playing;
    side_by_side_player side_by_side[max_side_by_side + 1];
    int fastest_side_by_side;
    bool saturates;
};

// The players for the colouring `mode`, `map_count` maps and counts that
// saturate or not.
step_players step_players_for(int mode, int map_count, bool saturates);
