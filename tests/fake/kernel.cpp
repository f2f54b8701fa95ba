// Memory blocks, each kept until it is freed so that a test sees any left.
#include <stdlib.h>

#include "fake_state.h"

using namespace fake;

void* PlatformAllocZeroed(size_t bytes)
{
    if (Record({Op::AllocZeroed, nullptr, nullptr, bytes}))
        return nullptr;
    void* block = calloc(1, bytes ? bytes : 1);
    State().blocks.insert(block);
    State().calls.back().object = block;
    return block;
}

void PlatformFree(void* block)
{
    Record({Op::Free, block});
    if (State().blocks.erase(block))
        free(block);
}
