/*
 * Folds bytes into a running hash one at a time, so rows hashed piece by piece give the same
 * result as in one run.
 */
#include "cable/screen_source.h"

uint64_t AddToRowsHash(uint64_t hash, const uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

uint64_t RgbRowsHash(const std::vector<Rgb>& pixels)
{
    return AddToRowsHash(RowsHashStart, reinterpret_cast<const uint8_t*>(pixels.data()), pixels.size() * sizeof(Rgb));
}
