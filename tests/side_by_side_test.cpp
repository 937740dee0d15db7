// Several parts of the pass side by side in one thread: the loop that plays
// them against parts played one at a time, a thread's part side by side
// against the same part in order, and whole pictures on threads times parts
// side by side against the plain step functions, for chosen edges and for
// random settings and checksums.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine_cases.hpp"
#include "pass.hpp"
#include "random_stream.hpp"
#include "render.hpp"
#include "step.hpp"
#include "step_by_step.hpp"

namespace {

constexpr unsigned seed = 1700000000;

const std::string md5 = "d41d8cd98f00b204e9800998ecf8427e";
const std::string sha1 = "da39a3ee5e6b4b0d3255bfef95601890afd80709";
// fff00000 stretches by about 1.56 at every application: the points run
// away to infinity and NaN, and no guess ever meets the truth
const std::string escaping = "fff00000fff00000fff00000";

// What a part of the pass needs, for one run and its maps.
struct pass_of {
    settings run;
    std::vector<affine_map> maps;
    plotting_setup setup;
    step_players players;
    random_stream first_draws{seed}; // where the plotting pass's first draw comes from
};

pass_of pass_for(const std::string& checksum, int resolution, int color_mode, int background) {
    pass_of made;
    made.run =
        run_of(static_cast<int>(checksum.size() / 8), resolution, 30, color_mode, background);
    made.maps = maps_of(checksum);
    const frame framed = frame_attractor(resolution, made.maps, made.first_draws);
    made.setup = plotting_setup_for(made.run, made.maps, framed);
    made.players = step_players_for(color_mode, made.run.map_count,
                                    counting_for(background, color_mode).saturates);
    return made;
}

std::vector<std::uint8_t> zero_counts(const plotting_setup& setup) {
    return blank_picture(setup.resolution, 0).image;
}

// The loop side by side, given parts whose blocks stand at different
// places, so that one runs out of ready draws before the others and, in the
// mixed colouring, a step's two draws straddle a block: the same points and
// counts as each part played by itself.
template <int mode, int part_count> void expect_parts_play_as_one_each(int resolution) {
    const pass_of made = pass_for(md5, resolution, mode, 0);
    const plotting_setup& setup = made.setup;
    const std::int64_t first = setup.warm_up_steps + 1;
    const std::int64_t steps = 2000; // several blocks of every part
    std::vector<part_cursor> parts;
    for (int c = 0; c < part_count; ++c) {
        random_stream draws = made.first_draws;
        draws.discard(static_cast<std::uint64_t>(first + c * steps) * setup.draws_per_step);
        draws.discard(static_cast<std::uint64_t>(37 * c + 1)); // a block at another place
        parts.push_back(
            part_cursor{game_position{double2{0.1 * c, 0.2}, c}, draws, first + c * steps});
    }
    std::vector<part_cursor> alone = parts;
    std::vector<std::uint8_t> side_by_side = zero_counts(setup);
    std::vector<std::uint8_t> one_by_one = zero_counts(setup);
    play_side_by_side<mode, true, true, part_count>(setup, parts.data(), steps,
                                                    side_by_side.data());
    for (part_cursor& one : alone) {
        one.at = play_steps<mode, true, true>(setup, one.at, one.draws, one.step, one.step + steps,
                                              one_by_one.data());
    }
    EXPECT_TRUE(side_by_side == one_by_one) << part_count << " parts in colouring " << mode;
    for (int c = 0; c < part_count; ++c) {
        EXPECT_TRUE(same_position(parts[c].at, alone[c].at)) << "part " << c;
        EXPECT_EQ(parts[c].step, alone[c].step + steps) << "part " << c;
        EXPECT_EQ(parts[c].draws(), alone[c].draws()) << "part " << c << "'s generator";
    }
}

TEST(SideBySideLoop, PlaysEachPartAsItAloneWouldBe) {
    expect_parts_play_as_one_each<color_gray, 2>(40);
    expect_parts_play_as_one_each<color_mixed, 3>(40);
    expect_parts_play_as_one_each<color_areas, 4>(40);
    expect_parts_play_as_one_each<color_mixed, 8>(7);
}

TEST(SideBySideFor, AsManyAsAskedWhileEachPartOutlastsItsLeadIn) {
    EXPECT_EQ(side_by_side_for(1'000'000, 4, 512), 4);
    EXPECT_EQ(side_by_side_for(1'000'000, 0, 512), 1);
    EXPECT_EQ(side_by_side_for(1'000'000, -3, 512), 1);
    EXPECT_EQ(side_by_side_for(1'000'000, 100, 512), max_side_by_side);
    // parts of at least four lead-ins: 3 parts of 2048 steps, not 4
    EXPECT_EQ(side_by_side_for(3 * 2048, 4, 512), 3);
    EXPECT_EQ(side_by_side_for(3 * 2048 - 1, 4, 512), 2);
    EXPECT_EQ(side_by_side_for(2047, 8, 512), 1);
    // and never shorter than 256 steps, even without a lead-in
    EXPECT_EQ(side_by_side_for(512, 8, 0), 2);
    EXPECT_EQ(side_by_side_for(0, 8, 0), 1);
}

struct part_case {
    std::string checksum;
    int resolution, color_mode, background;
    std::int64_t first, end; // the part's steps; -1: the pass's last
    int lead_in;
    bool guesses_hold;
};

void PrintTo(const part_case& c, std::ostream* os) {
    *os << c.checksum.substr(0, 16) << "… R " << c.resolution << " colouring " << c.color_mode
        << " B " << c.background << " steps " << c.first << " to " << c.end << " lead-in "
        << c.lead_in;
}

class PartSideBySide : public testing::TestWithParam<part_case> {};

// A thread's part played as 1 to 8 parts side by side counts what it counts
// in order, ends where it ends, and is played again exactly when a guess is
// off: then its steps after the warm-up are counted twice.
TEST_P(PartSideBySide, CountsWhatOneChainCounts) {
    const part_case& c = GetParam();
    const pass_of made = pass_for(c.checksum, c.resolution, c.color_mode, c.background);
    const plotting_setup& setup = made.setup;
    const std::int64_t end = c.end < 0 ? setup.steps : c.end;
    random_stream draws = made.first_draws;
    draws.discard(static_cast<std::uint64_t>(c.first) * setup.draws_per_step);
    // Colour 0, as the pass starts: the gray colouring never changes it.
    const game_position start{double2{0.25, -0.5}, 0};
    const std::int64_t plotted = std::clamp(setup.warm_up_steps + 1, c.first, end);
    std::vector<std::uint8_t> one = zero_counts(setup);
    pass_context in_order{made.setup,
                          made.players,
                          made.first_draws,
                          thread_plan{1, c.lead_in, 1},
                          {},
                          std::this_thread::get_id(),
                          {}};
    const game_position one_finish = play_part(in_order, start, draws, c.first, end, one);
    EXPECT_EQ(in_order.meter.done, end - c.first);
    for (int count : {2, 3, 5, 8}) {
        std::vector<std::uint8_t> many = zero_counts(setup);
        pass_context side_by_side{made.setup,
                                  made.players,
                                  made.first_draws,
                                  thread_plan{1, c.lead_in, count},
                                  {},
                                  std::this_thread::get_id(),
                                  {}};
        const game_position finish = play_part(side_by_side, start, draws, c.first, end, many);
        EXPECT_TRUE(many == one) << count << " parts";
        EXPECT_TRUE(same_position(finish, one_finish)) << count << " parts";
        const bool guessed = side_by_side_for(end - plotted, count, c.lead_in) > 1;
        const bool replayed = guessed && !c.guesses_hold;
        EXPECT_EQ(side_by_side.meter.done, end - c.first + (replayed ? end - plotted : 0))
            << count << " parts";
    }
}

INSTANTIATE_TEST_SUITE_P(
    GuessesAndWarmUp, PartSideBySide,
    testing::Values(
        // the whole pass, the warm-up included, each colouring and kind of count
        part_case{md5, 60, color_mixed, 0, 0, -1, 512, true},
        part_case{md5, 60, color_gray, 255, 0, -1, 512, true},
        part_case{sha1, 60, color_areas, -1, 0, -1, 512, true},
        // a part that begins past the warm-up, one that ends inside it, and
        // one that ends on the warm-up's last step
        part_case{md5, 60, color_mixed, 200, 40'000, 90'000, 512, true},
        part_case{md5, 60, color_areas, 0, 0, 2000, 512, true},
        part_case{md5, 60, color_gray, 0, 100, 3001, 512, true},
        // no lead-in: every part but the first starts from the starting
        // position, which no part ends on
        part_case{md5, 60, color_mixed, 0, 0, -1, 0, false},
        // points that run away: no guess ever holds
        part_case{escaping, 60, color_mixed, 0, 0, -1, 512, false},
        part_case{escaping, 60, color_gray, 0, 5000, 60'000, 64, false}));

struct picture_case {
    std::string checksum;
    settings run;
    thread_plan plan;
};

picture_case case_of(const std::string& checksum, int resolution, int intensity, int background,
                     int color_mode) {
    return picture_case{checksum,
                        run_of(static_cast<int>(checksum.size() / 8), resolution, intensity,
                               color_mode, background),
                        thread_plan{}};
}

// The picture and where the generator stands after it, by the plain step
// functions and by render on the given plan.
void expect_as_step_by_step(const picture_case& c, const std::string& what) {
    const std::vector<affine_map> maps = maps_of(c.checksum);
    random_stream reference_draws(seed);
    const picture reference = render_step_by_step(c.run, maps, reference_draws);
    random_stream draws(seed);
    const picture drawn = render(c.run, maps, draws, c.plan).drawn;
    ASSERT_EQ(drawn.image.size(), reference.image.size()) << what;
    EXPECT_TRUE(std::equal(reference.image.begin(), reference.image.end() - 1, drawn.image.begin()))
        << what << ": another picture";
    EXPECT_EQ(reference_draws(), draws()) << what << ": the generator stands elsewhere";
}

std::string describe(const picture_case& c) {
    return c.checksum + " -r " + std::to_string(c.run.resolution) + " -i " +
           std::to_string(c.run.steps) + " steps -b " + std::to_string(c.run.background) +
           " colouring " + std::to_string(c.run.color_mode) + ", " +
           std::to_string(c.plan.threads) + " threads x " + std::to_string(c.plan.side_by_side) +
           " side by side, lead-in " + std::to_string(c.plan.lead_in_steps);
}

TEST(ThreadsSideBySide, DrawWhatTheStepFunctionsDrawOnEveryPlan) {
    for (const std::string& checksum : {md5, sha1, escaping}) {
        for (int mode : {color_gray, color_mixed, color_areas}) {
            picture_case c = case_of(checksum, 50, 30, 0, mode);
            for (int threads : {1, 2, 3}) {
                for (int side_by_side : {0, 1, 2, 4, 8}) {
                    c.plan = thread_plan{threads, 512, side_by_side};
                    expect_as_step_by_step(c, describe(c));
                }
            }
        }
    }
}

// 200 random checksums of 1 to 16 maps, with random sizes, intensities,
// backgrounds and colourings, each drawn on 1, 2 and 3 threads of a random
// number of parts side by side and lead-in, against the plain step
// functions.
TEST(ThreadsSideBySide, DrawWhatTheStepFunctionsDrawForRandomSettings) {
    std::mt19937 generator(20261209);
    const int backgrounds[] = {0, 255, 200, 100, 256, -1, 1000};
    for (int i = 0; i < 200; ++i) {
        // In the order in which the cases were always drawn.
        const std::string checksum =
            random_checksum(generator, 8 * (1 + static_cast<int>(generator() % 16)));
        const int resolution = 1 + static_cast<int>(generator() % 48);
        const int intensity = static_cast<int>(generator() % 40);
        const int background = backgrounds[generator() % 7];
        const int color_mode = static_cast<int>(generator() % 3);
        picture_case c = case_of(checksum, resolution, intensity, background, color_mode);
        const int side_by_side = 2 + static_cast<int>(generator() % 7);
        const int lead_in = generator() % 4 == 0 ? 32 : 512;
        for (int threads : {1, 2, 3}) {
            c.plan = thread_plan{threads, lead_in, side_by_side};
            expect_as_step_by_step(c, "case " + std::to_string(i) + ": " + describe(c));
        }
    }
}

} // namespace
