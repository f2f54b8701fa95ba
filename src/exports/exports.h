#pragma once
// The plug-in's exported entry points, declared from the public header's
// pointer types: a definition that strays from the header does not link.
#include <type_traits>

#include "K2VXJQ_DD.h"

#define K2V_EXPORT(name) extern "C" std::remove_pointer<name##Proc>::type name

K2V_EXPORT(K2V_DDPostInitialize);
K2V_EXPORT(K2V_DDPreDeinitialize);
K2V_EXPORT(K2V_DDPreStart);
K2V_EXPORT(K2V_DDPostStart);
K2V_EXPORT(K2V_DDPreQueue);
K2V_EXPORT(K2V_DDPostQueue);
K2V_EXPORT(K2V_DDPreDisplay);
K2V_EXPORT(K2V_DDPostDisplay);
K2V_EXPORT(K2V_DDPrePause);
K2V_EXPORT(K2V_DDPostPause);
K2V_EXPORT(K2V_DDConfigure);
K2V_EXPORT(K2V_DDInterlaceStart);
K2V_EXPORT(K2V_DDInterlaceStop);
K2V_EXPORT(K2V_DDInterlaceReversed);
K2V_EXPORT(K2V_DDPreDisplayRect);
K2V_EXPORT(K2V_DDPostInitializeEx);

#undef K2V_EXPORT
