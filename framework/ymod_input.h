// Input module. Its records shared with the display live below the display:
// foundation/records/yinputrecords.h.
#pragma once
#include <cstdint>

#include "foundation/records/yinputrecords.h"
