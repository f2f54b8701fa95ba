/*
 * Hashes captured rows with XXH3, in one call or chained through the seed.
 */
#include "cable/screen_source.h"

#include <xxhash.h>

const char RowsHashName[] = "xxh3";

uint64_t AddToRowsHash(uint64_t hash, const uint8_t* bytes, size_t count)
{
    // The same bytes split into other pieces give another hash.
    return XXH3_64bits_withSeed(bytes, count, hash);
}

uint64_t RgbRowsHash(const std::vector<Rgb>& pixels)
{
    return AddToRowsHash(RowsHashStart, reinterpret_cast<const uint8_t*>(pixels.data()), pixels.size() * sizeof(Rgb));
}
