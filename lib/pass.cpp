#include "pass.hpp"

#include <algorithm>
#include <bit>
#include <exception>
#include <functional>
#include <new>

#include "picture.hpp"

namespace {

// Below this many plotting steps a run is too short for more threads to
// gain: starting them, jumping their generators ahead and merging their
// counts would cost about what they save.
constexpr std::int64_t steps_worth_threads = 2'000'000;

// The most steps that the threads together play between two calls of the
// progress function, as the public header promises.
constexpr std::int64_t report_steps = std::int64_t{1} << 20;

bool stopping(const pass_context& pass) {
    return pass.meter.stopped.load(std::memory_order_relaxed);
}

// Tells the progress function, when there is one and this is the calling
// thread, the steps done (at most all of the pass's); when it answers other
// than 0, stops every thread of the draw. Once stopped, it is not asked
// again.
void tell_progress(pass_context& pass) {
    const progress_report& progress = pass.progress;
    if (progress.report == nullptr || stopping(pass) || std::this_thread::get_id() != pass.caller) {
        return;
    }
    step_meter& meter = pass.meter;
    const std::int64_t done = meter.done.load(std::memory_order_acquire);
    if (progress.report(std::min(done, pass.setup.steps), pass.setup.steps, progress.context) !=
        0) {
        meter.stopped.store(true, std::memory_order_relaxed);
    }
    meter.told.store(done, std::memory_order_release);
    meter.tellings.fetch_add(1, std::memory_order_release);
    meter.tellings.notify_all();
}

// Counts `steps` as begun when that keeps the steps begun within
// report_steps of those last told: so no progress call ever finds more than
// that many steps played since the one before, however the threads are
// scheduled.
bool try_begin(step_meter& meter, std::int64_t steps) {
    std::int64_t begun = meter.begun.load(std::memory_order_relaxed);
    while (begun + steps <= meter.told.load(std::memory_order_acquire) + report_steps) {
        if (meter.begun.compare_exchange_weak(begun, begun + steps, std::memory_order_relaxed)) {
            return true;
        }
    }
    return false;
}

// Waits until `steps` more steps may begin; false when the draw stops. The
// calling thread tells the progress function and waits for steps in play to
// end; a worker waits for the calling thread to tell. Without a progress
// function nothing waits.
bool begin_steps(pass_context& pass, std::int64_t steps) {
    if (pass.progress.report == nullptr) {
        return !stopping(pass);
    }
    step_meter& meter = pass.meter;
    const bool calling = std::this_thread::get_id() == pass.caller;
    for (;;) {
        // Read before the test, so that a change after it is not missed.
        const std::uint32_t news = meter.news.load(std::memory_order_acquire);
        const std::uint32_t tellings = meter.tellings.load(std::memory_order_acquire);
        const std::int64_t told = meter.told.load(std::memory_order_acquire);
        if (stopping(pass)) {
            return false;
        }
        if (try_begin(meter, steps)) {
            return true;
        }
        if (!calling) {
            meter.tellings.wait(tellings, std::memory_order_acquire);
        } else {
            tell_progress(pass);
            if (meter.told.load(std::memory_order_acquire) == told) {
                meter.news.wait(news, std::memory_order_acquire);
            }
        }
    }
}

// Wakes the calling thread where it waits: steps have ended, or a worker.
void tell_news(step_meter& meter) {
    meter.news.fetch_add(1, std::memory_order_release);
    meter.news.notify_one();
}

void count_steps(pass_context& pass, std::int64_t steps) {
    pass.meter.done.fetch_add(steps, std::memory_order_release);
    tell_news(pass.meter);
    tell_progress(pass);
}

// Counts of every pixel's three channels, all 0, laid out as a picture's
// bytes, spare byte included.
std::vector<std::uint8_t> zero_counts(const plotting_setup& setup) {
    return blank_picture(setup.resolution, 0).image;
}

// The plan: steps first to end - 1 cut into `count` parts of equal length,
// the last taking what is left over.
void cut_into_parts(std::int64_t first, std::int64_t end, int count, pass_part* parts) {
    const std::int64_t length = (end - first) / count;
    for (int j = 0; j < count; ++j) {
        parts[j].first = first + j * length;
        parts[j].end = j + 1 < count ? parts[j].first + length : end;
    }
}

// The guess: sets part.guess by the lead-in, lead_in_steps steps before
// part.first (fewer where fewer lie after step `from`) played without
// plotting from the starting position, `draws` standing before step `from`.
// Returns the generator as it stands before part.first.
random_stream guess_start(const pass_context& pass, random_stream draws, std::int64_t from,
                          pass_part& part) {
    const std::int64_t lead_in_first = std::max(from, part.first - pass.plan.lead_in_steps);
    draws.discard(static_cast<std::uint64_t>(lead_in_first - from) * pass.setup.draws_per_step);
    part.guess = pass.players.playing(pass.setup, starting_position, draws, lead_in_first,
                                      part.first, nullptr);
    return draws;
}

// Plays steps first to end - 1 from `at` in order into `counts`, a slice at
// a time; returns early, wherever it stands, when the draw stops.
game_position play_in_order(pass_context& pass, game_position at, random_stream& draws,
                            std::int64_t first, std::int64_t end, std::uint8_t* counts) {
    for (std::int64_t i = first; i < end;) {
        const std::int64_t next = std::min(end, i + pass.meter.slice_steps);
        if (!begin_steps(pass, next - i)) {
            break;
        }
        at = pass.players.plotting(pass.setup, at, draws, i, next, counts);
        count_steps(pass, next - i);
        i = next;
    }
    return at;
}

// The replay: steps first to end - 1 played again in order from `true_end`,
// where the steps before them truly end.
game_position replay(pass_context& pass, game_position true_end, std::int64_t first,
                     std::int64_t end, std::uint8_t* counts) {
    random_stream draws = pass.first_draws;
    draws.discard(static_cast<std::uint64_t>(first) * pass.setup.draws_per_step);
    return play_in_order(pass, true_end, draws, first, end, counts);
}

// The check, in order: each part played from its guess ends where the pass
// truly does when its guess is bit for bit where the part before truly
// ends; the first part's guess is the true start. A part with counts of its
// own has them merged into `counts` when its guess held, and is played
// again into `counts` when not. Parts that played into `counts` together
// cannot have one part's plots taken back out: when one is off, all are
// played again, in order, into counts cleared to what they held before the
// first part. Returns where the last part truly ends.
game_position check_and_replay(pass_context& pass, pass_part* parts, int count,
                               std::vector<std::uint8_t>& counts, bool shared) {
    game_position true_end = parts[0].guess;
    for (int j = 0; j < count && !stopping(pass); ++j) {
        pass_part& part = parts[j];
        if (part.played && same_position(part.guess, true_end)) {
            merge_counts(counts.data(), part.counts.data(), part.counts.size(),
                         pass.players.saturates);
            true_end = part.finish;
        } else if (shared) {
            std::fill(counts.begin(), counts.end(), std::uint8_t{0});
            return replay(pass, parts[0].guess, parts[0].first, parts[count - 1].end,
                          counts.data());
        } else {
            true_end = replay(pass, true_end, part.first, part.end, counts.data());
        }
        part.counts = {};
    }
    return true_end;
}

} // namespace

bool same_position(const game_position& a, const game_position& b) {
    return std::bit_cast<std::uint64_t>(a.point[0]) == std::bit_cast<std::uint64_t>(b.point[0]) &&
           std::bit_cast<std::uint64_t>(a.point[1]) == std::bit_cast<std::uint64_t>(b.point[1]) &&
           a.current_color == b.current_color;
}

int side_by_side_for(std::int64_t steps, int wanted, int lead_in_steps) {
    // A part shorter than this spends too much of its time on its lead-in.
    const std::int64_t shortest = std::max<std::int64_t>(4 * std::int64_t{lead_in_steps}, 256);
    int count = std::clamp(wanted, 1, max_side_by_side);
    while (count > 1 && steps / count < shortest) {
        --count;
    }
    return count;
}

game_position play_part(pass_context& pass, game_position start, random_stream draws,
                        std::int64_t first, std::int64_t end, std::vector<std::uint8_t>& counts) {
    // The steps of the warm-up plot nothing: they stay in order, so that
    // every part side by side plots every step it plays.
    const std::int64_t plotted = std::clamp(pass.setup.first_plotted_step, first, end);
    const game_position at = play_in_order(pass, start, draws, first, plotted, counts.data());
    const int count =
        side_by_side_for(end - plotted, pass.plan.side_by_side, pass.plan.lead_in_steps);
    if (count < 2) {
        return play_in_order(pass, at, draws, plotted, end, counts.data());
    }

    // Each part but the first from the guess of its lead-in, `draws`
    // standing before step `plotted`. All play the length of the first side
    // by side, then the last plays on to the end.
    pass_part parts[max_side_by_side];
    part_cursor cursors[max_side_by_side];
    cut_into_parts(plotted, end, count, parts);
    parts[0].guess = at;
    cursors[0] = part_cursor{at, draws, plotted};
    for (int c = 1; c < count && !stopping(pass); ++c) {
        const random_stream lead_in = guess_start(pass, draws, plotted, parts[c]);
        cursors[c] = part_cursor{parts[c].guess, lead_in, parts[c].first};
    }
    for (int c = 0; c < count; ++c) {
        cursors[c].draws.start_block();
    }
    const std::int64_t length = parts[0].end - parts[0].first;
    const std::int64_t slice = std::max<std::int64_t>(1, pass.meter.slice_steps / count);
    for (std::int64_t done = 0; done < length;) {
        const std::int64_t steps = std::min(length - done, slice);
        if (!begin_steps(pass, steps * count)) {
            break;
        }
        pass.players.side_by_side[count](pass.setup, cursors, steps, counts.data());
        count_steps(pass, steps * count);
        done += steps;
    }
    part_cursor& last = cursors[count - 1];
    last.at = play_in_order(pass, last.at, last.draws, last.step, end, counts.data());
    for (int c = 0; c < count; ++c) {
        parts[c].finish = cursors[c].at;
        parts[c].played = !stopping(pass);
    }
    return check_and_replay(pass, parts, count, counts, true);
}

// The threads.
namespace {

// A worker's part: the lead-in from the starting position, then the part
// from its guess into counts of its own. Without counts the part stays
// unplayed, and the calling thread plays it again.
void play_worker_part(pass_context& pass, pass_part& part, std::atomic<int>& workers_left) {
    try {
        if (!stopping(pass)) {
            const random_stream draws = guess_start(pass, pass.first_draws, 0, part);
            part.counts = zero_counts(pass.setup);
            part.finish = play_part(pass, part.guess, draws, part.first, part.end, part.counts);
            part.played = !stopping(pass);
        }
    } catch (const std::bad_alloc&) {
        part.counts = {};
    }
    workers_left.fetch_sub(1, std::memory_order_release);
    tell_news(pass.meter);
}

// Sleeps until every worker has ended, woken by the steps that they count
// to tell the progress function, when there is one to tell.
void wait_for_workers(pass_context& pass, const std::atomic<int>& workers_left) {
    if (pass.progress.report == nullptr) {
        return;
    }
    for (;;) {
        const std::uint32_t news = pass.meter.news.load(std::memory_order_acquire);
        if (workers_left.load(std::memory_order_acquire) == 0) {
            return;
        }
        tell_progress(pass);
        pass.meter.news.wait(news, std::memory_order_acquire);
    }
}

// Worker threads, joined however the pass ends. (std::jthread would do,
// but the WebAssembly build's C++ library has none.)
struct workers {
    std::vector<std::thread> threads;

    void join() {
        for (std::thread& thread : threads) {
            thread.join();
        }
        threads.clear();
    }
    ~workers() {
        join();
    }
};

} // namespace

int threads_for(int requested, std::int64_t steps) {
    if (requested > 0) {
        return requested;
    }
    return steps >= steps_worth_threads
               ? static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))
               : 1;
}

pass_result play_pass(const plotting_setup& setup, const step_players& players,
                      const thread_plan& plan, const random_stream& draws,
                      progress_report progress) {
    const std::int64_t steps = setup.steps;
    pass_result result;
    // The calling thread's counts come first: they are all that one thread
    // needs, and they become the picture's.
    result.counts = zero_counts(setup);
    thread_plan played_plan = plan;
    if (played_plan.side_by_side <= 0) {
        played_plan.side_by_side = players.fastest_side_by_side;
    }
    pass_context pass{setup, players, draws, played_plan, progress, std::this_thread::get_id(), {}};

    // The records of the parts, with no worker when even they cannot be had.
    int count =
        static_cast<int>(std::clamp<std::int64_t>(threads_for(plan.threads, steps), 1, steps));
    std::vector<pass_part> parts;
    workers started;
    try {
        parts.resize(static_cast<std::size_t>(count));
        started.threads.reserve(static_cast<std::size_t>(count - 1));
    } catch (const std::bad_alloc&) {
        count = 1;
    }
    if (count > 1) {
        cut_into_parts(0, steps, count, parts.data());
    }
    // Each thread's slice is small enough that all can play one while the
    // calling thread plays one of its own, within the steps allowed between
    // two progress calls.
    pass.meter.slice_steps = std::max<std::int64_t>(1, report_steps / (count == 1 ? 1 : 2 * count));

    std::atomic<int> workers_left{0};
    for (int j = 1; j < count; ++j) {
        workers_left.fetch_add(1, std::memory_order_relaxed);
        try {
            started.threads.emplace_back(play_worker_part, std::ref(pass), std::ref(parts[j]),
                                         std::ref(workers_left));
        } catch (const std::exception&) {
            workers_left.fetch_sub(1, std::memory_order_relaxed);
            break;
        }
    }
    // The first part starts where the pass starts.
    const game_position first_end = play_part(pass, starting_position, draws, 0,
                                              count > 1 ? parts[0].end : steps, result.counts);
    wait_for_workers(pass, workers_left);
    started.join();
    if (count > 1) {
        parts[0].guess = starting_position;
        parts[0].finish = first_end;
        parts[0].played = true;
        check_and_replay(pass, parts.data(), count, result.counts, false);
    }
    // Every step has been counted by now, once at least: the report ends at
    // the total.
    tell_progress(pass);
    result.stopped = stopping(pass);
    result.steps_played = pass.meter.done;
    return result;
}
