// A draw at its limits: what the progress function is told, how soon its
// stop ends every thread, and a draw on many threads in a process with
// little memory, which must come out as one thread draws it.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "address_cap.hpp"
#include "engine_cases.hpp"
#include "random_stream.hpp"
#include "render.hpp"

namespace {

constexpr long long report_steps = 1 << 20;
const std::string md5 = "d41d8cd98f00b204e9800998ecf8427e";
// fff00000 stretches at every application: no guessed start ever holds,
// and every part's steps are played twice
const std::string escaping = "fff00000fff00000fff00000";

settings run_for(const std::string& checksum, int resolution, int intensity) {
    return run_of(static_cast<int>(checksum.size() / 8), resolution, intensity);
}

// What a progress function heard, and when it answers stop.
struct listener {
    long long stop_at = -1; // the first report at or past this many steps stops; -1: none
    std::vector<long long> told;
    long long total = 0;
    int late_calls = 0;     // after it answered stop
    bool elsewhere = false; // called on another thread than the drawing one
    std::thread::id drawer = std::this_thread::get_id();
};

int listen(long long done, long long steps, void* context) {
    listener& heard = *static_cast<listener*>(context);
    heard.elsewhere = heard.elsewhere || std::this_thread::get_id() != heard.drawer;
    if (heard.stop_at >= 0 && !heard.told.empty() && heard.told.back() >= heard.stop_at) {
        ++heard.late_calls;
    }
    heard.told.push_back(done);
    heard.total = steps;
    return heard.stop_at >= 0 && done >= heard.stop_at ? 1 : 0;
}

// Draws, and answers the steps played when the draw was stopped, or -1.
long long draw(const std::string& checksum, const settings& run, int threads, listener& heard) {
    random_stream draws(1700000000);
    const rendering rendered =
        render(run, maps_of(checksum), draws, thread_plan{threads}, {listen, &heard});
    return rendered.status == render_status::stopped ? rendered.steps_played : -1;
}

// What a full draw told: every report on the drawing thread, never
// backwards, never past the total, the last exactly at it, and one at least
// every 2^20 steps of all threads together, however the threads happened to
// be scheduled.
void expect_full_reports(const std::string& checksum, const settings& run, int threads) {
    listener heard;
    ASSERT_EQ(draw(checksum, run, threads, heard), -1);
    const std::string what = checksum + " on " + std::to_string(threads) + " threads";
    EXPECT_FALSE(heard.elsewhere) << what;
    EXPECT_EQ(heard.total, run.steps) << what;
    ASSERT_FALSE(heard.told.empty()) << what;
    EXPECT_EQ(heard.told.back(), heard.total) << what;
    long long before = 0;
    for (long long done : heard.told) {
        EXPECT_GE(done, before) << what;
        EXPECT_LE(done, heard.total) << what;
        EXPECT_LE(done - before, report_steps) << what << ", after " << before;
        before = done;
    }
}

// Points that run away play every part twice: their reports still stop at
// the total.
TEST(ThreadsProgress, ClimbsToTheTotalOnTheDrawingThread) {
    for (const std::string& checksum : {md5, escaping}) {
        for (int threads : {1, 2, 3, 8, 64}) {
            expect_full_reports(checksum, run_for(checksum, 300, 40), threads);
        }
    }
}

// The largest pictures, where many threads once ran far ahead of the
// drawing thread's reports: a few draws on each count, so that the threads
// meet many schedules.
TEST(ThreadsProgress, TheLargestPictureIsToldAsOftenOnEveryThreadCount) {
    for (int threads : {2, 4, 8, 64}) {
        for (int draws = 0; draws < 3; ++draws) {
            expect_full_reports(md5, run_for(md5, 1000, 3), threads);
        }
    }
}

// Stopped from the progress function, the threads together play at most
// 2^20 steps past those last told, the function is not asked again, and the
// draw answers that it stopped.
TEST(ThreadsStopping, EveryThreadEndsWithinTheStepsPromised) {
    for (int threads : {1, 2, 8}) {
        const settings run = run_for(md5, 1000, 30); // 30 million steps
        ASSERT_EQ(run.steps, 30'000'000);
        listener heard;
        heard.stop_at = 3 * report_steps;
        const long long steps_done = draw(md5, run, threads, heard);
        const std::string what = std::to_string(threads) + " threads";
        ASSERT_GE(steps_done, 0) << what << ": the draw went on to its end";
        EXPECT_GE(heard.told.back(), heard.stop_at) << what;
        EXPECT_LE(steps_done - heard.told.back(), report_steps) << what;
        EXPECT_EQ(heard.late_calls, 0) << what;
        EXPECT_FALSE(heard.elsewhere) << what;
    }
}

// Even the report of the last step can stop the draw.
TEST(ThreadsStopping, TheLastReportStopsToo) {
    const settings run = run_for(md5, 60, 30);
    listener heard;
    heard.stop_at = run.steps;
    EXPECT_GE(draw(md5, run, 3, heard), run.steps);
    EXPECT_EQ(heard.told.back(), run.steps);
}

// 256 threads in a child whose address space leaves room for the picture
// and a few threads' stacks and counts, not 256 of them: the draw succeeds,
// it is the picture of one thread, and some parts were played by the
// drawing thread alone. Without a lead-in no guess holds, so every part that
// a worker played is played again and counted twice: fewer steps played
// than that tell of workers that never played.
TEST(ThreadsShortOfMemory, ManyThreadsDrawWhatOneDraws) {
#ifdef TESSADOX_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve address space of their own";
#else
    const settings run = run_for(md5, 1000, 2);
    const std::vector<affine_map> maps = maps_of(md5);
    random_stream one_draws(1700000000);
    const picture one = render(run, maps, one_draws, thread_plan{1}).drawn;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        cap_address_space(std::size_t{40} << 20);
        // An emulator such as qemu-user keeps the guest's address space
        // itself and may not hold a program to the cap: then there is
        // nothing to test.
        void* volatile beyond = std::malloc(std::size_t{64} << 20);
        if (beyond != nullptr) {
            std::free(beyond);
            _exit(95);
        }
        random_stream draws(1700000000);
        const rendering many = render(run, maps, draws, thread_plan{256, 0, 1});
        if (many.status != render_status::done) {
            _exit(92);
        }
        const std::int64_t workers_steps = run.steps - run.steps / 256;
        _exit(many.drawn.image != one.image                   ? 93
              : many.steps_played < run.steps + workers_steps ? 0
                                                              : 94);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == 95) {
        GTEST_SKIP() << "this machine does not hold a process to its address-space cap";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "92: no memory, 93: another picture, 94: every "
                                         "worker played, so the cap held nothing back";
#endif
}

} // namespace
