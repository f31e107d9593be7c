// Golden checksums of drawn frames, kept in tests/loaders/data/models/
// golden_frames.txt as lines "name crc crc ...". A test compares the
// checksums it got with the stored ones; run with VOSTREL_UPDATE_GOLDEN=1 it
// stores what it got instead (a deliberate regeneration, to be committed
// with the change that moved the pixels).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class Y2DSurface;

namespace golden {

// CRC-32 of the surface's stored pixels, row by row.
uint32_t FrameChecksum(Y2DSurface& surface);
// Compares (or with the switch, stores) the named checksums.
void Expect(const std::string& name, const std::vector<uint32_t>& checksums);

}  // namespace golden
