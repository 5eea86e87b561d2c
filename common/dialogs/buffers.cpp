#include "common/dialogs/buffers.h"

#include <cstdlib>

void ReallocBuffer(void *&P, std::ptrdiff_t Size)
{
    std::free(P);
    P = Size > 0 ? std::calloc(std::size_t(Size), 1) : nullptr;
}

void ClearStackArea()
{
    // volatile, or the compiler drops the stores to a block nobody reads.
    volatile int area[100];
    for (volatile int &value : area)
        value = 0;
}
