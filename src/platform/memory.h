#pragma once

#include <cstddef>

// Memory for the transposition table: zero-filled blocks, on Linux mapped on
// large pages where it can be; written page by page up front; cleared with
// streaming stores.

// A zero-filled block of bytes, or nullptr; release it with releaseZeroed.
[[nodiscard]] void* allocateZeroed(std::size_t bytes);
void releaseZeroed(void* block, std::size_t bytes);
// Writes one byte of every page, so that no later access waits for the system
// to map one in.
void touchPages(void* block, std::size_t bytes);
// Zeroes a block far larger than the caches without reading it in.
void zeroLarge(void* block, std::size_t bytes);
