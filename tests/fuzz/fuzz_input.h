#pragma once
// The fuzzer's bytes, read front to back. Once they run out every read gives
// 0, and every decoding treats 0 as the plain, working choice, so a short or
// all-zero input is a host that does everything right.
#include <stddef.h>
#include <stdint.h>

struct FuzzInput {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool Empty() const { return at >= size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    uint16_t Half() { return uint16_t(Byte() | Byte() << 8); }
    uint32_t Word() { return uint32_t(Half()) | uint32_t(Half()) << 16; }
};
