// Edge coverage for AFL++ from GCC's own instrumentation: every basic block
// compiled with -fsanitize-coverage=trace-pc calls __sanitizer_cov_trace_pc,
// which hands AFL++'s runtime (afl-compiler-rt.o) a number for the block, and
// the runtime counts the edge from the previous block into its shared map.
// The runtime brings the fork server, its deferred start and the persistent
// loop (fuzz_main.h); the compiler wrapper's own modes cannot give those with
// this GCC (its plugin refuses the compiler's version, the assembler mode has
// neither). This file itself is compiled without the instrumentation: a block
// of the hook would call the hook.
#include <cstdint>

extern "C" {
void __afl_trace(uint32_t location);
// The start of the program's image: the blocks are numbered by their offset
// from it, so that a block keeps its number from one process to the next
// whatever address the image is loaded at.
extern const char __executable_start;

__attribute__((no_sanitize("address", "undefined"))) void __sanitizer_cov_trace_pc() {
  const uint64_t offset =
      reinterpret_cast<uintptr_t>(__builtin_return_address(0)) - reinterpret_cast<uintptr_t>(&__executable_start);
  // Spread over the runtime's map of 65,536 counters: nearby blocks land far apart.
  __afl_trace(static_cast<uint32_t>((offset * 0x9E3779B97F4A7C15ull) >> 48));
}
}
