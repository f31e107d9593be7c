// Core events: the platform instance (its record and the instance functions
// the display calls are the platform layer's, platform/cinstance.h) and the
// framework records the events carry.
#pragma once
#include <cstdint>

#include "framework/yarvframe.h"
#include "platform/cinstance.h"
