// One image reader on arbitrary bytes, into a surface that only records what
// it is handed (tests/loaders/recording_surface.h), for the readers' fuzz
// targets: every row must lie inside the picture, the surface is made at
// most once, and the reader answers one of its loader codes. Pictures past
// 2^18 pixels are refused by the surface, as a real one would refuse what
// does not fit.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "tests/loaders/recording_surface.h"

struct FuzzRules {
  std::initializer_list<uint32_t> codes;  // the results the reader may give
  bool partialRows;                       // rows may be parts of a picture row (frames on a screen)
  bool wholePicture;                      // a load that succeeds sets every pixel
};

template <class Reader>
void FuzzImageReader(Reader& reader, const uint8_t* data, size_t size, const FuzzRules& rules) {
  if (size > (1u << 20)) return;
  RecordingSurface surface;
  surface.maxPixels = uint64_t{1} << 18;
  surface.partialRows = rules.partialRows;
  const uint32_t result = reader.Start(&surface, const_cast<uint8_t*>(data), uint32_t(size), 4, 1);
  if (!surface.rowsInRange || surface.creates > 1) std::abort();
  bool known = false;
  for (uint32_t code : rules.codes) known = known || code == result;
  if (!known) std::abort();
  if (result == 0 && rules.wholePicture)
    for (uint32_t p : surface.pixels)
      if (p == RecordingSurface::kUnset) std::abort();
}
