/*
 * Runs submitted tasks on a fixed set of threads, cheapest first, with every task first holding a
 * place in its lane. A caller calls reserve_work and, only if it succeeds, submit_reserved_work
 * with the same cost, so the task lands in the lane it was counted in. The map keyed by cost and
 * arrival feeds all workers under one mutex and condition variable. The place is released only
 * after the task has run. Stopping sets closing, then joins workers that drain the map and leave
 * once no place is held.
 */
#include "work_queue.hpp"

namespace {

// Lane 1 is small, lane 0 large: with small_cost 1000, cost 1000 goes to lane 1 and 1001 to lane
// 0.
std::size_t lane_of(const work_queue& queue, long long cost) {
    return cost <= queue.small_cost ? 1 : 0;
}

void work(work_queue& queue, bool small_only) {
    for (;;) {
        std::function<void()> task;
        long long cost = 0;
        {
            std::unique_lock hold(queue.lock);
            // The map is ordered by cost, so when its first entry is above small_cost no waiting
            // task is small, and the small-only worker keeps sleeping.
            const auto has_task = [&] {
                return !queue.tasks.empty() &&
                       (!small_only || queue.tasks.begin()->first.first <= queue.small_cost);
            };
            // A place reserved but not yet filled still gets its task run.
            queue.ready.wait(hold, [&] {
                return has_task() || (queue.closing && queue.taken[0] + queue.taken[1] == 0);
            });
            // Woken with nothing it may take, the closing condition holds, so the worker ends.
            if (!has_task()) {
                return;
            }
            const auto cheapest = queue.tasks.begin();
            cost = cheapest->first.first;
            task = std::move(cheapest->second);
            queue.tasks.erase(cheapest);
        }
        // Runs outside the lock, so reservations and other workers carry on during a long draw.
        task();
        std::lock_guard hold(queue.lock);
        // The place stays taken while the task runs, which is why each lane's capacity counts its
        // running threads too.
        --queue.taken[lane_of(queue, cost)];
        // Only this release can make the exit condition true, so without this wake the waiting
        // workers would sleep on.
        if (queue.closing && queue.taken[0] + queue.taken[1] == 0) {
            queue.ready.notify_all();
        }
    }
}

} // namespace

// With threads 4 and waiting 8, lane 0 holds 12 places and lane 1 holds 9. The workers hold
// `queue` by reference, so it must outlive them until stop_work_queue joins them.
void start_work_queue(work_queue& queue, int threads, std::size_t waiting, long long small_cost) {
    queue.small_cost = small_cost;
    queue.capacity[0] = static_cast<std::size_t>(threads) + waiting;
    queue.capacity[1] = 1 + waiting;
    for (int i = 0; i < threads; ++i) {
        queue.workers.emplace_back([&queue] { work(queue, false); });
    }
    queue.workers.emplace_back([&queue] { work(queue, true); });
}

bool reserve_work(work_queue& queue, long long cost) {
    std::lock_guard hold(queue.lock);
    const std::size_t lane = lane_of(queue, cost);
    if (queue.closing || queue.taken[lane] >= queue.capacity[lane]) {
        return false;
    }
    ++queue.taken[lane];
    return true;
}

// The arrival number keeps equal costs in arrival order and keeps keys distinct.
void submit_reserved_work(work_queue& queue, long long cost, std::function<void()> task) {
    {
        std::lock_guard hold(queue.lock);
        queue.tasks.emplace(std::pair{cost, queue.arrivals++}, std::move(task));
    }
    // Every worker looks: the one for small tasks alone may not take it.
    queue.ready.notify_all();
}

std::size_t work_taken(work_queue& queue) {
    std::lock_guard hold(queue.lock);
    return queue.taken[0] + queue.taken[1];
}

// Each place reserved before closing must still be submitted, or the join here never ends.
void stop_work_queue(work_queue& queue) {
    {
        std::lock_guard hold(queue.lock);
        queue.closing = true;
    }
    queue.ready.notify_all();
    queue.workers.clear(); // joins
}
