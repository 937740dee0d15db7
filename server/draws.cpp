#include "draws.hpp"

#include <microhttpd.h>

#include "server.hpp"

namespace {

// The caller holds the flights' lock. Marks each request whose client has
// gone; true when none is left to answer.
bool nobody_waits(flight& drawing) {
    bool all_gone = true;
    for (waiting_request& waiter : drawing.waiting) {
        if (!waiter.request->client_gone && client_has_gone(waiter.socket)) {
            waiter.request->client_gone = true;
        }
        all_gone = all_gone && waiter.request->client_gone;
    }
    return all_gone;
}

// The caller holds the flights' lock. A flight nobody waits for leaves
// the table at once, so that a request coming while it stops starts anew.
bool unwanted(flight_table& flights, const std::shared_ptr<flight>& drawing) {
    if (!nobody_waits(*drawing)) {
        return false;
    }
    const auto found = flights.flying.find(drawing->picture->key);
    if (found != flights.flying.end() && found->second == drawing) {
        flights.flying.erase(found);
    }
    return true;
}

struct draw_context {
    server_state& state;
    const std::shared_ptr<flight>& drawing;
};

// Called at least every 2^20 plotting steps: a few system calls at most.
int stop_drawing(long long, long long, void* context) {
    auto& [state, drawing] = *static_cast<draw_context*>(context);
    if (state.abandon_draws.load(std::memory_order_relaxed)) {
        return 1;
    }
    std::lock_guard hold(state.flights.lock);
    return unwanted(state.flights, drawing) ? 1 : 0;
}

void release_png(void* png) {
    tessadox_png_free(static_cast<unsigned char*>(png));
}

// The answer of a finished draw, or its code.
std::shared_ptr<const picture_answer> drawn_answer(const picture_request& picture,
                                                   tessadox_picture* drawn, int& code) {
    unsigned char* png = nullptr;
    std::size_t png_size = 0;
    code = tessadox_encode_png(drawn, &png, &png_size);
    if (code != TESSADOX_OK) {
        return nullptr;
    }
    MHD_Response* response =
        MHD_create_response_from_buffer_with_free_callback_cls(png_size, png, release_png, png);
    if (!response) {
        tessadox_png_free(png);
        code = TESSADOX_E_NO_MEMORY;
        return nullptr;
    }
    add_picture_headers(response, picture.etag);
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "image/png");
    return make_picture_answer(response, png_size);
}

// Runs on a drawing thread.
void draw(server_state& state, const std::shared_ptr<flight>& drawing) {
    const picture_request& picture = *drawing->picture;
    int code = TESSADOX_E_STOPPED;
    std::shared_ptr<const picture_answer> answer;
    bool wanted;
    {
        std::lock_guard hold(state.flights.lock);
        wanted = !unwanted(state.flights, drawing);
    }
    if (wanted && !state.abandon_draws.load()) {
        const auto started = clock_type::now();
        draw_context context{state, drawing};
        tessadox_picture* drawn = nullptr;
        code = tessadox_draw(picture.checksum.data(), picture.checksum.size(),
                             picture.options.get(), stop_drawing, &context, &drawn);
        if (code == TESSADOX_OK) {
            answer = drawn_answer(picture, drawn, code);
            count_draw(state.metrics, clock_type::now() - started);
        }
        tessadox_picture_free(drawn);
    }
    if (answer && state.cache.byte_limit > 0) {
        keep_answer(state.cache, picture.key, answer);
    }
    // Taken out of the flights before its requests are resumed: a request
    // that comes later finds the cache, or starts a draw of its own.
    std::vector<waiting_request> waiting;
    {
        std::lock_guard hold(state.flights.lock);
        const auto found = state.flights.flying.find(picture.key);
        if (found != state.flights.flying.end() && found->second == drawing) {
            state.flights.flying.erase(found);
        }
        waiting.swap(drawing->waiting);
    }
    for (const waiting_request& waiter : waiting) {
        waiter.request->drawn = answer;
        waiter.request->draw_code = code;
        MHD_resume_connection(waiter.connection);
    }
}

} // namespace

bool wait_for_draw(server_state& state, const waiting_request& waiter,
                   std::shared_ptr<const picture_request> picture) {
    std::unique_lock hold(state.flights.lock);
    waiter.request->waiting_for_draw = true;
    const auto found = state.flights.flying.find(picture->key);
    if (found != state.flights.flying.end()) {
        // Suspended under the lock, so the draw cannot resume it before.
        found->second->waiting.push_back(waiter);
        MHD_suspend_connection(waiter.connection);
        state.metrics.draws_shared.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    const long long steps = picture->steps;
    if (!reserve_work(state.drawing, steps)) {
        waiter.request->waiting_for_draw = false;
        return false;
    }
    auto drawing = std::make_shared<flight>();
    drawing->picture = std::move(picture);
    drawing->waiting.push_back(waiter);
    state.flights.flying.emplace(drawing->picture->key, drawing);
    MHD_suspend_connection(waiter.connection);
    hold.unlock();
    submit_reserved_work(state.drawing, steps, [&state, drawing] { draw(state, drawing); });
    return true;
}
