#pragma once
// Memory for a buffer of many megabytes (the copy of a large bank): in the
// system's large pages where it gives them on request, so that filling it
// faults once per 2 MiB instead of once per 4 KiB.

#include <cstddef>

namespace kelvorin {

// Buffers of this size and more are worth it.
constexpr std::size_t kLargeBuffer = std::size_t{4} << 20;

// Uninitialized; std::bad_alloc when there is none.
void* AllocateLarge(std::size_t bytes);
void FreeLarge(void* at);

}  // namespace kelvorin
