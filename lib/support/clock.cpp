#include "support/clock.h"

namespace {

const int64_t FileTimeOfUnixEpoch = 116444736000000000LL;

}  // namespace

int64_t UnixMicrosecondsFromFileTime(uint64_t fileTime)
{
    return (int64_t(fileTime) - FileTimeOfUnixEpoch) / 10;
}
