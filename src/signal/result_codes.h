#pragma once
// Every export and both signallers answer with one of the result codes that
// the public header gives the host.
#include "K2VXJQ_DD.h"
