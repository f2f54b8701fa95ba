#pragma once
// How long the screen host handles its messages, as a host does between two
// calls: after its picture is up, and after each call.
#include <stdint.h>

enum : uint32_t { SettleMs = 400, AfterCallMs = 400 };
