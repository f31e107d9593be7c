// Module images: load, then play on the mixer with fast ticks so that many
// rows, jumps and effects run; every read must stay inside the image.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/sound/fuzz_sound_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy: the sanitizer then sees any read past the end.
  std::vector<uint8_t> image(data, data + size);
  yssMusic music;
  if (music.load(image.data(), uint32_t(size), false) != 0) return 0;
  music.loop(size & 1);
  music.frequency(44100u * (1 + (size > 0 ? data[0] % 32 : 0)));
  yssSpeaker& s = FuzzSpeaker();
  if (s.playMusic(&music, YSS_FIRST_FREE) < 0) return 0;
  yssChannel* ch = s.channel(0);
  ch->pan(size > 1 ? data[1] : 0);
  FuzzMix(60000);
  if (size > 2) ch->position(data[2]);
  FuzzMix(4000);
  return 0;  // music's destructor stops the channel before the image goes
}
