// The drawing threads and the bounded queue in front of them. A draw holds
// its thread for its whole length, so draws never run on libmicrohttpd's
// threads, and a request that finds its lane full is refused at once rather
// than kept waiting without end.
//
// Cheap work never waits behind expensive work: the waiting draws are taken
// cheapest first, and one thread beyond the others takes small pictures
// only, so a flood of large pictures can fill every other thread and still
// leave a small one a thread of its own. Small pictures have their own
// places in the queue too, which large ones cannot take.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

struct work_queue {
    std::mutex lock;
    std::condition_variable ready;
    // By cost, then by arrival.
    std::map<std::pair<long long, std::uint64_t>, std::function<void()>> tasks;
    std::uint64_t arrivals = 0;
    long long small_cost = 0;  // at most this, a task is small
    std::size_t taken[2] = {}; // places reserved, large and small: running or waiting
    std::size_t capacity[2] = {};
    bool closing = false;
    std::vector<std::jthread> workers;
};

// Starts `threads` workers for any task and one for small tasks alone, with
// room for `waiting` more tasks of each kind behind them.
void start_work_queue(work_queue& queue, int threads, std::size_t waiting, long long small_cost);

// Takes a place for one task of `cost`; false when its lane is full.
bool reserve_work(work_queue& queue, long long cost);

// Queues a task into the place reserved for it; the place is free again
// once the task has run.
void submit_reserved_work(work_queue& queue, long long cost, std::function<void()> task);

// The places taken now, for the metrics.
std::size_t work_taken(work_queue& queue);

// Runs what is queued, then ends the workers.
void stop_work_queue(work_queue& queue);
