#pragma once

#include <cstddef>

// Raw memory blocks of the per-channel sample buffers.

// Frees the block P points to (if any) and gives P a new zeroed block of Size bytes, or nil
// for Size <= 0. The old contents are not kept.
void ReallocBuffer(void *&P, std::ptrdiff_t Size);

template <typename T> void ReallocBuffer(T *&P, std::ptrdiff_t Size)
{
    void *raw = P;
    ReallocBuffer(raw, Size);
    P = static_cast<T *>(raw);
}

// Forgets the block without freeing it: its owner is elsewhere.
template <typename T> void ClearPointer(T *&P)
{
    P = nullptr;
}

// Touches a stack area of 100 integers before time-critical code, so that the stack pages are
// there when it runs.
void ClearStackArea();
