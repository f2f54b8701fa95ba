#pragma once
// The floor of a per-frame hook: functions that do nothing, with the exports'
// own signatures, in a file of their own so that nothing is known of them
// where they are called.
#include <type_traits>

#include "K2VXJQ_DD.h"

std::remove_pointer<K2V_LifecycleHookProc>::type EmptyHook;
std::remove_pointer<K2V_QueueHookProc>::type EmptyQueueHook;
