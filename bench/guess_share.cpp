// How often a part's guessed start is right the first time: draws the
// pictures of random md5 and sha256 checksums with their plotting pass cut
// into one part per thread (none side by side), and counts the steps that
// had to be played again because the point a lead-in reached was not, bit
// for bit, where the part before ended. Nothing here is timed.
//
//   tessadox_guess_share [PICTURES [THREADS [RESOLUTION [LEAD_IN]]]]
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine_cases.hpp"
#include "random_stream.hpp"
#include "render.hpp"

int main(int argc, char** argv) {
    const int pictures = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int threads = argc > 2 ? std::atoi(argv[2]) : 8;
    const int resolution = argc > 3 ? std::atoi(argv[3]) : 64;
    const int lead_in = argc > 4 ? std::atoi(argv[4]) : thread_plan{}.lead_in_steps;
    std::mt19937_64 generator(20261209);
    for (const auto& [name, digits] : {std::pair{"md5", 32}, std::pair{"sha256", 64}}) {
        long long steps = 0, again = 0;
        long pictures_replayed = 0;
        for (int i = 0; i < pictures; ++i) {
            // every colouring in turn
            const settings run = run_of(digits / 8, resolution, 30, i % 3);
            const std::vector<affine_map> maps = maps_of(random_checksum(generator, digits));
            random_stream draws(static_cast<unsigned>(generator()));
            const rendering rendered = render(run, maps, draws, thread_plan{threads, lead_in, 1});
            steps += run.steps;
            again += rendered.steps_played - run.steps;
            pictures_replayed += rendered.steps_played > run.steps;
        }
        std::printf("%s: %d pictures on %d threads, %lld steps, %lld played again (%.4f %%) "
                    "in %ld pictures\n",
                    name, pictures, threads, steps, again,
                    100.0 * static_cast<double>(again) / static_cast<double>(steps),
                    pictures_replayed);
    }
    return 0;
}
