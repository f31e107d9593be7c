// Score codes from arbitrary bytes: the first byte gives the layout's
// length, the layout follows, the rest is the code (as text, cut at the
// first zero). Decoding must never read past either; and whatever layout
// makes a code, decoding that code gives back the table and score.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/screen_title.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  const size_t n = data[0] < size - 1 ? data[0] : size - 1;
  const std::string layout(reinterpret_cast<const char*>(data + 1), n);
  const std::string code(reinterpret_cast<const char*>(data + 1 + n), size - 1 - n);
  const uint32_t key = ClassTitle::kScoreKey;
  uint32_t table = 0, score = 0;
  ClassTitle::DecodeHighscore(layout.c_str(), key, &table, &score, code.c_str());
  ClassTitle::DecodeHighscore(ClassTitle::kScoreLayout, key, &table, &score, code.c_str());
  // Round trip of a table and score taken from the input.
  uint32_t wanted = 0;
  for (size_t i = 0; i < 4 && i < code.size(); ++i) wanted = wanted << 8 | static_cast<uint8_t>(code[i]);
  const uint32_t wantedTable = data[0] >> 7;
  char out[32];
  if (ClassTitle::EncodeHighscore(layout.c_str(), key, wantedTable, wanted, out)) {
    // 't' letters among the 63 letters used (blanks dropped, cut at a zero).
    size_t t = 0, used = 0;
    for (size_t i = 0; i < layout.size() && layout[i] != 0 && used < 63; ++i) {
      if (layout[i] == ' ') continue;
      ++used;
      t += layout[i] == 't' || layout[i] == 'T';
    }
    // The key depends on the table: a layout without a 't' letter can only
    // give back codes of table 0.
    uint32_t gotTable = 0, gotScore = 0;
    const uint32_t ok = ClassTitle::DecodeHighscore(layout.c_str(), key, &gotTable, &gotScore, out);
    if ((t != 0 || wantedTable == 0) && (!ok || gotScore != wanted || gotTable != wantedTable)) std::abort();
  }
  return 0;
}
