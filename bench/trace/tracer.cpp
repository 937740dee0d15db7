// Records the functions of the instrumented code in the order each is first
// entered, on any thread, and writes their addresses at exit to the file that
// TRACE_OUT names. Built only into bench/trace_files's program, never into
// the library: -finstrument-functions calls these two hooks.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::size_t slots = 1 << 16; // far more than lib/ has functions

// The hooks get no context, so the record is the program's own.
std::atomic<std::uintptr_t> seen[slots];
std::atomic<std::uintptr_t> order[slots];
std::atomic<std::size_t> entered{0};

[[gnu::no_instrument_function]] void remember(std::uintptr_t function) {
    std::size_t slot = (function >> 4) * 0x9e3779b97f4a7c15u >> 48 & (slots - 1);
    for (;;) {
        std::uintptr_t there = seen[slot].load(std::memory_order_relaxed);
        if (there == function) {
            return;
        }
        if (there == 0 && seen[slot].compare_exchange_strong(there, function)) {
            order[entered.fetch_add(1)].store(function);
            return;
        }
        if (there == function) {
            return;
        }
        slot = (slot + 1) & (slots - 1);
    }
}

[[gnu::no_instrument_function, gnu::destructor]] void write_order() {
    const char* path = std::getenv("TRACE_OUT");
    std::FILE* out = path == nullptr ? nullptr : std::fopen(path, "w");
    if (out == nullptr) {
        return;
    }
    const std::size_t count = entered.load();
    for (std::size_t i = 0; i < count; ++i) {
        std::fprintf(out, "%#lx\n", static_cast<unsigned long>(order[i].load()));
    }
    std::fclose(out);
}

} // namespace

extern "C" {
[[gnu::no_instrument_function]] void __cyg_profile_func_enter(void* function, void*) {
    remember(reinterpret_cast<std::uintptr_t>(function));
}
[[gnu::no_instrument_function]] void __cyg_profile_func_exit(void*, void*) {}
}
