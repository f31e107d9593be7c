// The ini reader over arbitrary text, with buffer sizes taken from the input.
#include "foundation/ymod_ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  ClassYIni ini;
  if (!ini.OpenData(data, static_cast<uint32_t>(size))) return 0;
  ini.SetParseBufferSize(data[0] % 64 + 1);
  char key[YINI_MAXTEXT], value[YINI_MAXTEXT];
  while (ini.ReadLine(key, value)) {
  }
  ini.ResetCursor();
  ini.FindKey("key", value, false);
  ini.ResetCursor();
  ini.FindValue(key, "1", true);
  return 0;
}
