// A draw's picture from its settings and maps: the framing pass, the
// plotting pass, and the counts settled into the picture's values.
#pragma once

#include <cstdint>
#include <vector>

#include "maps.hpp"
#include "options_table.hpp"
#include "pass.hpp"
#include "picture.hpp"
#include "random_stream.hpp"

enum class render_status { done, stopped, out_of_memory };

// The picture when the status is done; the plotting steps that the threads
// played, those played again counted again.
struct rendering {
    render_status status;
    picture drawn;
    std::int64_t steps_played;
};

// Frames the attractor, then plays the plotting pass on `plan`, drawing from
// `draws` and leaving it where one thread would, and settles the counts into
// the picture. Tells `progress` the steps done; answers stopped when it
// stops the draw (`draws` then stands anywhere), out_of_memory when there is
// not memory enough for one thread.
rendering render(const settings& run, const std::vector<affine_map>& maps, random_stream& draws,
                 const thread_plan& plan = {}, progress_report progress = {});
