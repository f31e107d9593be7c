// Constant tables of the module player.
#pragma once
#include <cstdint>

// Entry finetune * 84 + note: finetune rows 0..7 for 0..+7 and 8..15 for
// -8..-1, notes C-0..B-6. Row 0's notes 12..47 are the Amiga periods 856..113.
constexpr uint32_t kYssNotes = 84;
constexpr uint32_t kYssPeriodEntries = 16 * kYssNotes;
extern const uint16_t yssPeriodTable[16 * 84];

// Half a sine wave, 0..255, for vibrato.
extern const uint8_t yssVibratoSine[32];

// Periods that index the speaker's step and note tables: 0..1712.
constexpr uint32_t kYssMaxPeriod = 1712;
