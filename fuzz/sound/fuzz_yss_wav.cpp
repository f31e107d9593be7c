// WAV images, PCM and MS-ADPCM: load with and without copy, then play what
// loaded for a while.
#include <cstdint>
#include <vector>

#include "fuzz/sound/fuzz_sound_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> image(data, data + size);
  for (bool copy : {false, true}) {
    yssSound sound;
    if (sound.load(image.data(), uint32_t(size), copy) != 0) continue;
    sound.loop(size & 1);
    sound.pan(size > 40 ? data[40] : 128);
    sound.frequency(sound.baseFrequency() * 3 + 1);
    if (FuzzSpeaker().playSound(&sound, YSS_FIRST_FREE) >= 0) FuzzMix(2000);
  }
  return 0;
}
