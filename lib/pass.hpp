// The plotting pass: a single chain of points, cut into parts that are
// played at once, each from a guessed start, by threads and, inside each
// thread, side by side.
//
// The maps draw any two points together, so a part that starts its lead-in
// a few hundred steps early from the starting position nearly always
// reaches, bit for bit, the point and colour with which the part before it
// ends. That is checked, never assumed: a part whose guess is off is played
// again in order from where the part before truly ends, so the counts are
// those of one chain, always. One plan, one guess, one check and one replay
// serve both the threads and the parts of one thread:
//
//   plan     cut_into_parts: the steps cut into parts of equal length
//   guess    guess_start: each part but the first from its lead-in
//   play     play_in_order, or side by side (step.hpp)
//   check    check_and_replay: each guess against the true end before it,
//   replay     in order; a part whose guess is off is played again
//
// A thread's part keeps counts of its own, merged when its guess held; the
// parts played side by side share their thread's counts, so one that is off
// replays them all.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "step.hpp"
#include "tessadox/tessadox.h"

// Where a pass tells how far it is: `report`, when given, on the thread
// that plays the pass, never on another.
struct progress_report {
    tessadox_progress_fn report = nullptr;
    void* context = nullptr;
};

// How the plotting pass is shared: one part per thread (0 threads: as
// threads_for chooses), each but the first guessed by a lead-in of
// `lead_in_steps` steps; inside each thread's part, `side_by_side` parts
// played at once (0: as many as play the run's colouring fastest).
struct thread_plan {
    int threads = 1;
    int lead_in_steps = 512;
    int side_by_side = 0;
};

// The threads for a run of `steps` plotting steps: `requested` when that is
// above 0, else as many as the machine has cores for a run long enough to
// gain from them, one for a shorter one.
int threads_for(int requested, std::int64_t steps);

// How many parts play `steps` steps side by side when `wanted` are asked
// for: fewer when the parts would be too short for their lead-ins to pay.
int side_by_side_for(std::int64_t steps, int wanted, int lead_in_steps);

// What every thread of one pass counts on: the steps played (those played
// again after a failed guess count again), the steps begun, the steps played
// when the progress function was last told, whether the draw is to stop; a
// word that changes whenever the steps grow or a worker ends, on which the
// calling thread sleeps while it waits, and one that changes whenever the
// progress function is told, on which workers sleep.
struct step_meter {
    std::atomic<std::int64_t> done{0};
    std::atomic<std::int64_t> begun{0};
    std::atomic<std::int64_t> told{0};
    std::atomic<bool> stopped{false};
    std::atomic<std::uint32_t> news{0};
    std::atomic<std::uint32_t> tellings{0};
    // How many steps a thread plays between two looks at the meter.
    std::int64_t slice_steps = std::int64_t{1} << 20;
};

// What every part of one pass reads, on every thread, in one record.
struct pass_context {
    const plotting_setup& setup;
    const step_players& players;
    const random_stream& first_draws; // where the pass's first draw comes from
    thread_plan plan;
    progress_report progress;
    std::thread::id caller; // the one thread that tells `progress`
    step_meter meter;
};

// Bit for bit: two positions that agree so go on to draw the same points.
bool same_position(const game_position& a, const game_position& b);

// A part of the pass, steps first to end - 1, and what playing it from its
// guessed start gave: its own counts when a worker played it.
struct pass_part {
    std::int64_t first = 0, end = 0;
    game_position guess{};  // the start that its lead-in reached
    game_position finish{}; // where it ends when played from `guess`
    bool played = false;    // false until it has been played from `guess`
    std::vector<std::uint8_t> counts;
};

// Plays one thread's part, steps first to end - 1, from `start`, `draws`
// standing before step first, into `counts`, which must hold only the
// counts of steps before it: the warm-up in order, the rest side by side as
// pass.plan asks. Returns where it ends, its counts exactly those of one
// chain; when the draw stops, returns early with counts and an end that
// mean nothing.
game_position play_part(pass_context& pass, game_position start, random_stream draws,
                        std::int64_t first, std::int64_t end, std::vector<std::uint8_t>& counts);

// What the plotting pass gives: the counts of its plots exactly as one
// thread counts them, 3 per pixel and a spare byte; whether the progress
// function stopped it (the counts then mean nothing); and the steps that
// its threads played, those played again counted again.
struct pass_result {
    std::vector<std::uint8_t> counts;
    bool stopped = false;
    std::int64_t steps_played = 0;
};

// Plays the plotting pass, steps 0 to setup.steps - 1 from the starting
// position, on plan.threads threads, `draws` standing where the pass's first
// draw comes from. The calling thread takes its counts before any worker
// starts, so that a pass that one thread could play never fails for want
// of the others' memory: a worker that cannot start, or cannot get its
// counts, leaves its part to be played again like one whose guess was off.
// Tells `progress`, on the calling thread, at least every 2^20 steps that
// the threads play together; a stop is heard by every thread before the
// steps played pass those told by 2^20.
pass_result play_pass(const plotting_setup& setup, const step_players& players,
                      const thread_plan& plan, const random_stream& draws,
                      progress_report progress);
