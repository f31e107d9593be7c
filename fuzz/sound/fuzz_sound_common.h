// A speaker on the pull driver, opened once per fuzz process: each input
// plays on it and is unloaded, which stops its channels.
#pragma once
#include <vector>

#include "sound/yss_host_drivers.h"
#include "sound/yss_speaker.h"

inline yssSpeaker& FuzzSpeaker() {
  static yssSpeaker* speaker = [] {
    auto* s = new yssSpeaker();
    s->driverFactory([]() { return new yssPullDriver(); });
    s->open(8000, 16, true, 2, 8);
    return s;
  }();
  return *speaker;
}

// Mixes up to frames output frames, fewer once nothing plays.
inline void FuzzMix(uint32_t frames) {
  static std::vector<unsigned char> buffer(4 * 512);
  yssSpeaker& s = FuzzSpeaker();
  for (uint32_t done = 0; done < frames; done += 512) {
    if (s.playingChannelMusics() + s.playingChannelSounds() == 0) return;
    s.updateModSFX(buffer.data(), int(buffer.size()));
  }
}
