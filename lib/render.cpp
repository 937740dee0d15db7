/*
 * Turns settings and maps into a finished picture. A framing pass draws from `draws` to place the
 * attractor, and the plotting setup is built from that frame, so framing must come first. The pass
 * then plays on the thread plan, and its counts are settled into values, flipped to BGR when
 * asked. Running out of memory anywhere in these stages answers out_of_memory with an empty
 * picture and no steps.
 */
#include "render.hpp"

#include <cassert>
#include <new>
#include <utility>

#include "step.hpp"

rendering render(const settings& run, const std::vector<affine_map>& maps, random_stream& draws,
                 const thread_plan& plan, progress_report progress) {
    assert(run.map_count == static_cast<int>(maps.size()) && !maps.empty());
    try {
        // Frame.
        const plot_counting counting = counting_for(run.background, run.color_mode);
        const frame framed = frame_attractor(run.resolution, maps, draws);
        const step_players players =
            step_players_for(run.color_mode, run.map_count, counting.saturates);
        const plotting_setup setup = plotting_setup_for(run, maps, framed);
        // Pass.
        pass_result played = play_pass(setup, players, plan, draws, progress);
        // A stopped pass returns at once with no picture, leaving `draws` wherever the pass put
        // it, and the steps played so far are still reported.
        if (played.stopped) {
            return rendering{render_status::stopped, {}, played.steps_played};
        }
        // Where one thread would have left it.
        draws.discard(static_cast<std::uint64_t>(setup.steps) * setup.draws_per_step);
        // Settle: the counts become the values of the picture as written.
        rendering result{render_status::done, picture{run.resolution, std::move(played.counts)},
                         played.steps_played};
        counts_to_values(&result.drawn, counting);
        if (run.flip_bgr) {
            flip_to_bgr(&result.drawn);
        }
        return result;
    } catch (const std::bad_alloc&) {
        return rendering{render_status::out_of_memory, {}, 0};
    }
}
