// The display's internal font sheet: 126 x 84 pixels of 4 bits, six glyph
// rows for the codes 32 to 130, packed with the engine's LZW. It expands to
// exactly kInternalFontBytes. Made by tools/fontpack from yinternalfont.txt.
#pragma once
#include <cstdint>

constexpr uint32_t kInternalFontBytes = 5292;
extern const uint32_t yinternalfontSize;
extern const unsigned char yinternalfont[];
