// Controls of the host stand-ins, for tests and tools. They exist only in the
// host device library; nothing in the engine calls them.
#pragma once
#include <cstdint>

// The raw battery reading the stand-in reports; negative: no battery device.
void ycHostBattSet(int32_t reading);
