// Battery device. ClassYDevice reads it anew on every query.
#pragma once
#include <cstdint>

// One raw 16-bit reading; false (value untouched) when there is no device
// or it cannot be read.
bool ycBattRead(uint16_t& value);
