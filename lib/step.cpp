/*
 * Builds what a plotting pass reads. The setup holds each map's coefficients in two-lane form with
 * its colour mask, plus the frame and the warm-up. The players are the loop copies for the
 * colouring, the kind of map count and the kind of count, picked from tables of function pointers
 * built at compile time.
 */
#include "step.hpp"

bool is_power_of_two(int count) {
    return count > 0 && (count & (count - 1)) == 0;
}

plotting_setup plotting_setup_for(const settings& run, const std::vector<affine_map>& maps,
                                  const frame& framed) {
    plotting_setup setup{};
    // Map k gets colour k + 1, the colour the areas colouring gives it: map 0 gets mask 0x000001
    // (red only), and map 6 gets colour 7, mask 0x010101.
    for (std::size_t k = 0; k < maps.size(); ++k) {
        const affine_map& m = maps[k];
        setup.maps[k] = map_columns{double2{m.a, m.d}, double2{m.b, m.c}, double2{m.e, m.f},
                                    count_mask(static_cast<int>(k) + 1)};
    }
    setup.map_count = static_cast<int>(maps.size());
    for (int color = 0; color < 8; ++color) {
        setup.masks[color] = count_mask(color);
    }
    const double size = run.resolution;
    setup.center = double2{framed.center_x, framed.center_y};
    setup.scale = double2{framed.scale, framed.scale};
    setup.size = double2{size, size};
    setup.resolution = run.resolution;
    // The mixed colouring draws twice per step, once for the map and once for the colour; render
    // moves the generator past the whole pass by steps times this.
    setup.draws_per_step = run.color_mode == color_mixed ? 2 : 1;
    const warm_up warming = warm_up_of(run.resolution);
    setup.warm_up_steps = warming.steps;
    setup.first_plotted_step = warming.first_plotted_step;
    setup.steps = run.steps;
    return setup;
}

namespace {

// The number of parts side by side that each colouring plays fastest on one
// core, gray, mixed, areas (measured: docs/performance.md).
constexpr int fastest_side_by_side[3] = {4, 4, 4};

// Entries 0 and 1 of side_by_side stay null, since no loop is compiled for fewer than two parts.
// The playing copy ignores the map-count and saturation arguments.
template <int mode, bool power_of_two_maps, bool saturates>
constexpr step_players players_of = {play_steps<mode, power_of_two_maps, saturates, true>,
                                     play_steps<mode, false, false, false>,
                                     {nullptr, nullptr,
                                      play_side_by_side<mode, power_of_two_maps, saturates, 2>,
                                      play_side_by_side<mode, power_of_two_maps, saturates, 3>,
                                      play_side_by_side<mode, power_of_two_maps, saturates, 4>},
                                     fastest_side_by_side[mode],
                                     saturates};
static_assert(max_side_by_side == 4, "a loop for every number of parts up to max_side_by_side");

template <int mode>
constexpr step_players players_in_colouring[2][2] = {
    {players_of<mode, false, false>, players_of<mode, false, true>},
    {players_of<mode, true, false>, players_of<mode, true, true>}};

} // namespace

// Any mode other than gray or mixed takes the areas players; for example, 8 maps with saturating
// counts give row 1, column 1.
step_players step_players_for(int mode, int map_count, bool saturates) {
    const bool power_of_two_maps = is_power_of_two(map_count);
    switch (mode) {
    case color_gray:
        return players_in_colouring<color_gray>[power_of_two_maps][saturates];
    case color_mixed:
        return players_in_colouring<color_mixed>[power_of_two_maps][saturates];
    default:
        return players_in_colouring<color_areas>[power_of_two_maps][saturates];
    }
}
