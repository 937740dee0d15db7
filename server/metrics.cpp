/*
 * Counts answers and draw times into shared atomic counters, and writes them out as Prometheus
 * text. count_answer and count_draw may run on any thread and use relaxed increments, so no
 * request waits on another. metrics_text loads each counter once, so a scrape taken during traffic
 * may mix counts from slightly different moments. The draw histogram is stored as separate
 * per-bucket counts and only becomes cumulative when written.
 */
#include "metrics.hpp"

#include <cstdio>

// A status not in counted_statuses goes to the last place, the 0 entry that is printed as "other".
// The loop stops before that entry, so a status of 0 lands there too; for example, 418 is counted
// in place 13.
void count_answer(server_metrics& metrics, int status) {
    std::size_t place = counted_statuses.size() - 1;
    for (std::size_t i = 0; i + 1 < counted_statuses.size(); ++i) {
        if (counted_statuses[i] == status) {
            place = i;
        }
    }
    metrics.requests[place].fetch_add(1, std::memory_order_relaxed);
}

// The bucket is the first bound at or above the seconds, because the loop passes only bounds
// strictly below. For example, 0.003 s passes 0.001 and 0.0025 and stops at 0.005, bucket 2. A
// draw over 10 s reaches the extra last bucket, which lies past every bound.
void count_draw(server_metrics& metrics, std::chrono::nanoseconds took) {
    const double seconds = std::chrono::duration<double>(took).count();
    std::size_t bucket = 0;
    while (bucket < draw_second_bounds.size() && seconds > draw_second_bounds[bucket]) {
        ++bucket;
    }
    metrics.draw_buckets[bucket].fetch_add(1, std::memory_order_relaxed);
    // The sum is kept as whole nanoseconds so that concurrent adds stay exact; it is turned into
    // seconds only when written.
    metrics.draw_nanoseconds.fetch_add(took.count(), std::memory_order_relaxed);
}

namespace {

// snprintf cuts any line longer than 511 characters; the longest format here, with its number
// filled in, stays shorter than that.
void add_line(std::string& text, const char* format, auto... values) {
    char line[512];
    std::snprintf(line, sizeof line, format, values...);
    text += line;
}

} // namespace

std::string metrics_text(const server_metrics& metrics, const metrics_extras& extras) {
    std::string text;
    text += "# HELP tessadox_requests_total Requests answered, by HTTP status.\n"
            "# TYPE tessadox_requests_total counter\n";
    for (std::size_t i = 0; i < counted_statuses.size(); ++i) {
        const unsigned long long count = metrics.requests[i].load();
        if (counted_statuses[i] == 0) {
            add_line(text, "tessadox_requests_total{status=\"other\"} %llu\n", count);
        } else {
            add_line(text, "tessadox_requests_total{status=\"%d\"} %llu\n", counted_statuses[i],
                     count);
        }
    }

    text += "# HELP tessadox_draw_seconds Time to draw and encode a picture.\n"
            "# TYPE tessadox_draw_seconds histogram\n";
    // Prometheus buckets are cumulative: each le line counts every draw at or below its bound, so
    // below keeps a running total across the buckets.
    unsigned long long below = 0;
    for (std::size_t i = 0; i < draw_second_bounds.size(); ++i) {
        below += metrics.draw_buckets[i].load();
        add_line(text, "tessadox_draw_seconds_bucket{le=\"%g\"} %llu\n", draw_second_bounds[i],
                 below);
    }
    // The last bucket holds the draws past the largest bound. Adding it makes below the total
    // number of draws, which is printed for +Inf and again as the count.
    below += metrics.draw_buckets.back().load();
    add_line(text, "tessadox_draw_seconds_bucket{le=\"+Inf\"} %llu\n", below);
    // The sum is loaded separately from the buckets, so a draw finishing mid-scrape may be in one
    // and not the other.
    add_line(text, "tessadox_draw_seconds_sum %.9f\n", metrics.draw_nanoseconds.load() * 1e-9);
    add_line(text, "tessadox_draw_seconds_count %llu\n", below);

    add_line(text,
             "# HELP tessadox_cache_hits_total Pictures answered from the in-memory cache.\n"
             "# TYPE tessadox_cache_hits_total counter\n"
             "tessadox_cache_hits_total %llu\n",
             metrics.cache_hits.load());
    add_line(text,
             "# HELP tessadox_cache_misses_total Pictures that had to be drawn.\n"
             "# TYPE tessadox_cache_misses_total counter\n"
             "tessadox_cache_misses_total %llu\n",
             metrics.cache_misses.load());
    add_line(text,
             "# HELP tessadox_cache_bytes Bytes the in-memory cache holds.\n"
             "# TYPE tessadox_cache_bytes gauge\n"
             "tessadox_cache_bytes %zu\n",
             extras.cache.bytes);
    add_line(text,
             "# HELP tessadox_cache_entries Answers the in-memory cache holds.\n"
             "# TYPE tessadox_cache_entries gauge\n"
             "tessadox_cache_entries %zu\n",
             extras.cache.entries);
    add_line(text,
             "# HELP tessadox_requests_in_flight Requests read and not yet answered.\n"
             "# TYPE tessadox_requests_in_flight gauge\n"
             "tessadox_requests_in_flight %lld\n",
             metrics.in_flight.load());
    add_line(text,
             "# HELP tessadox_draws_shared_total Requests answered by a draw that another "
             "request started.\n"
             "# TYPE tessadox_draws_shared_total counter\n"
             "tessadox_draws_shared_total %llu\n",
             metrics.draws_shared.load());
    add_line(text,
             "# HELP tessadox_connections_refused_total Connections closed at once: too many "
             "open, or from one address.\n"
             "# TYPE tessadox_connections_refused_total counter\n"
             "tessadox_connections_refused_total %llu\n",
             metrics.connections_refused.load());
    add_line(text,
             "# HELP tessadox_heads_cut_total Connections cut while they sent a request's "
             "head: past its deadline, or to make room.\n"
             "# TYPE tessadox_heads_cut_total counter\n"
             "tessadox_heads_cut_total %llu\n",
             extras.heads_cut);
    add_line(text,
             "# HELP tessadox_draws_queued Draws running or waiting for a drawing thread.\n"
             "# TYPE tessadox_draws_queued gauge\n"
             "tessadox_draws_queued %zu\n",
             extras.draws_queued);
    return text;
}
