/*
 * Mixes modules and sound effects for an output driver. open builds the step and note tables and
 * the channel pools, then opens the driver and adds the speaker to a global list of open speakers.
 * The play and stop calls take the driver's critical section through yssSoundLock before they
 * touch channels. The driver's writer thread calls audioCallback, which gathers the playing
 * channels, refreshes sound steps, mixes blocks of up to 256 frames into 32-bit sums and stores
 * them with saturation. releaseData reaches every listed speaker, always taking the list mutex
 * before any sound lock.
 */
#include "sound/yss_speaker.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "sound/yss_utility.h"

namespace {

constexpr uint32_t kBlockFrames = 256;  // mixing buffers on the writer thread's stack
// With the cap, the largest length is 0xFFFFFF << 8 = 0xFFFFFF00, which still fits in 32 bits.
constexpr uint32_t kMaxSoundFrames = 0xFFFFFF;  // a channel's length is frames << 8 in 32 bits

// Open speakers, so that a sound or module being unloaded can stop the
// channels that play it. Taken before any speaker's sound lock, never after.
std::mutex& OpenSpeakersMutex() {
  static std::mutex m;
  return m;
}
std::vector<yssSpeaker*>& OpenSpeakers() {
  static std::vector<yssSpeaker*> list;
  return list;
}

inline int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Output: one frame of music sums l/r and sound sums sl/sr; without sounds
// playing, sl and sr are neither cleared nor read.
template <bool Sixteen, bool Stereo, bool Sounds>
void Store(uint8_t* out, const int32_t* l, const int32_t* r, const int32_t* sl, const int32_t* sr,
           uint32_t frames) {
  // Sound sums are divided by 128 (>> 7) before they join the music sum; 8-bit output keeps the
  // top byte and shifts it to unsigned. For example, a left sum of 40000 gives 16-bit bytes
  // 0xFF,0x7F (clamped to 32767), or 8-bit 255 (40000 >> 8 = 156, clamped to 127, plus 128).
  for (uint32_t i = 0; i < frames; ++i) {
    const int32_t left = Sounds ? l[i] + (sl[i] >> 7) : l[i];
    const int32_t right = Stereo ? (Sounds ? r[i] + (sr[i] >> 7) : r[i]) : 0;
    if (Sixteen) {
      const int32_t a = Clamp(left, -32768, 32767);
      *out++ = uint8_t(a), *out++ = uint8_t(a >> 8);
      if (Stereo) {
        const int32_t b = Clamp(right, -32768, 32767);
        *out++ = uint8_t(b), *out++ = uint8_t(b >> 8);
      }
    } else {
      *out++ = uint8_t(Clamp(left >> 8, -128, 127) + 128);
      if (Stereo) *out++ = uint8_t(Clamp(right >> 8, -128, 127) + 128);
    }
  }
}

typedef void (*StoreKernel)(uint8_t*, const int32_t*, const int32_t*, const int32_t*, const int32_t*, uint32_t);
// Indexed [sixteen-bit][stereo][sounds playing], the order updateModSFX uses to pick its kernel.
const StoreKernel kStore[2][2][2] = {
    {{Store<false, false, false>, Store<false, false, true>}, {Store<false, true, false>, Store<false, true, true>}},
    {{Store<true, false, false>, Store<true, false, true>}, {Store<true, true, false>, Store<true, true, true>}}};

}  // namespace

namespace yss_detail {

// Sound channel kernels: source format (8/16-bit, mono/stereo) by output
// (mono, stereo at the centre pan, stereo panned), one template.
struct SoundMixer {
  enum Output { kMono, kCentre, kPanned };

  // Positions are frames << 8, so the low 8 bits are the fraction of a frame and step_ advances by
  // fractions.
  template <bool Eight, bool StereoSource, int Out>
  static void Mix(yssSoundChannel& c, int32_t* sl, int32_t* sr, uint32_t frames) {
    const int32_t e = int32_t(c.effectiveVolume_);
    // The two gains always add up to 2e. Pan 128 with e = 64 gives 64 on each side, pan 0 gives
    // left 128 and right 0, and pan 255 gives right 127 and left 1.
    const int32_t toRight = (2 * e * int32_t(c.pan_)) >> 8;
    const int32_t toLeft = 2 * e - toRight;
    // Locals throughout: the stores into sl and sr could alias the channel
    // as far as the compiler knows.
    const uint8_t* const d = c.data_;
    const uint32_t length = c.length_, step = c.step_;
    const bool looping = c.looping_ != 0;
    uint32_t position = c.position_;
    for (uint32_t i = 0; i < frames; ++i) {
      // A looping channel wraps by one length. If the position is still past the end (a step
      // longer than the sample), it stops like a non-looping one. The frames left in this block
      // then get nothing from it.
      if (position >= length) {
        if (looping) position -= length;
        if (!looping || position >= length) {
          c.position_ = position;
          c.stoppedFlag_ = 1, c.pausedFlag_ = 0;
          return;
        }
      }
      const uint32_t f = position >> 8;
      int32_t l, r = 0;
      if (Eight) {
        // Unsigned 8-bit samples are centred and scaled to the 16-bit range: 0xFF becomes 127 *
        // 256 = 32512.
        l = (int32_t(d[StereoSource ? 2 * f : f]) - 128) * 256;
        if (StereoSource) r = (int32_t(d[2 * f + 1]) - 128) * 256;
      } else {
        l = LeS16(d + (StereoSource ? 4 * size_t(f) : 2 * size_t(f)));
        if (StereoSource) r = LeS16(d + 4 * size_t(f) + 2);
      }
      if (Out == kMono) {
        // Mono output folds both source sides into the left sum.
        sl[i] += l * e + (StereoSource ? r * e : 0);
      } else if (Out == kCentre) {
        sl[i] += l * e;
        sr[i] += (StereoSource ? r : l) * e;
      } else {
        // A panned stereo source is folded to one signal first, then split by the two gains.
        const int32_t s = StereoSource ? l + r : l;
        sl[i] += s * toLeft;
        sr[i] += s * toRight;
      }
      // Saturates rather than wrapping back into the sample.
      position = position > 0xFFFFFFFFu - step ? 0xFFFFFFFFu : position + step;
    }
    // Written back so the next block or fragment resumes here.
    c.position_ = position;
  }

  typedef void (*Kernel)(yssSoundChannel&, int32_t*, int32_t*, uint32_t);
  static const Kernel kKernels[2][2][3];
};

// Indexed [eight-bit][stereo source][Output], as updateModSFX indexes it.
const SoundMixer::Kernel SoundMixer::kKernels[2][2][3] = {
    {{Mix<false, false, kMono>, Mix<false, false, kCentre>, Mix<false, false, kPanned>},
     {Mix<false, true, kMono>, Mix<false, true, kCentre>, Mix<false, true, kPanned>}},
    {{Mix<true, false, kMono>, Mix<true, false, kCentre>, Mix<true, false, kPanned>},
     {Mix<true, true, kMono>, Mix<true, true, kCentre>, Mix<true, true, kPanned>}},
};

}  // namespace yss_detail

// Without a speaker or a driver (before open) nothing is locked.
yssSoundLock::yssSoundLock(const yssSpeaker* speaker) : driver_(speaker ? speaker->driver_ : nullptr) {
  if (driver_) driver_->enterCriticalSection();
}

yssSoundLock::~yssSoundLock() {
  if (driver_) driver_->leaveCriticalSection();
}

yssSpeaker::yssSpeaker()
    : driver_(nullptr),
      opened_(0),
      musicChannelCount_(0),
      musicChannels_(nullptr),
      activeMusics_(nullptr),
      soundChannelCount_(0),
      soundChannels_(nullptr),
      activeSounds_(nullptr),
      stepTable_(),
      noteTable_(),
      musicVolume_(0),
      soundVolume_(0),
      rate_(0),
      stereo_(0),
      sixteenBit_(0),
      bufferLength_(yssUtility::getPlatform() & 0x2000 && yssUtility::getPlatform() & 0x0004 ? 400 : 200) {}

yssSpeaker::~yssSpeaker() { close(); }

// The length is only used by the next open. There is a 60 ms floor but no ceiling.
int yssSpeaker::bufferLength(int ms) {
  if (opened_) return YSS_ALREADY_OPEN;
  if (ms < 60) return YSS_BUFFER_TOO_SHORT;
  bufferLength_ = ms;
  return 0;
}

// Only the first kYssNotes entries (finetune row 0) are searched, by absolute distance. The strict
// comparison keeps the first of equally near notes.
uint32_t yssSpeaker::findBestNoteIndex(unsigned int period) {
  if (period == 0) return kYssNotes - 1;  // the smallest period of the row
  uint32_t best = 0;
  uint32_t bestDistance = 0xFFFFFFFFu;
  for (uint32_t n = 0; n < kYssNotes; ++n) {
    const uint32_t p = yssPeriodTable[n];
    const uint32_t distance = p > period ? p - period : period - p;
    if (distance < bestDistance) best = n, bestDistance = distance;  // ties keep the lower note
  }
  return best;
}

void yssSpeaker::createTables(unsigned int rate) {
  stepTable_[0] = 0;
  for (uint32_t p = 1; p <= kYssMaxPeriod; ++p)
    stepTable_[p] = rate ? uint32_t((uint64_t(7159090 / (2 * p)) << 12) / rate) : 0;
  // Every period 0..kYssMaxPeriod gets an entry, 0 included.
  for (uint32_t p = 0; p <= kYssMaxPeriod; ++p) noteTable_[p] = uint16_t(findBestNoteIndex(p));
}

int yssSpeaker::open(unsigned int rate, unsigned int bits, bool stereo, unsigned int musicChannels,
                     unsigned int soundChannels) {
  if (opened_) return YSS_ALREADY_OPEN;
  if (rate == 0) return YSS_DRIVER_BAD_FORMAT;  // the tables below divide by it
  // An empty factory falls back to the default driver.
  driver_ = factory_ ? factory_() : yssCreateDefaultDriver();
  if (driver_ == nullptr) return YSS_NO_DRIVER;
  AudioSpec spec;
  spec.frequency = rate;
  // Any bits other than 8 ask for 16-bit. sixteenBit_ follows bit 0x02 of the format: 0x12 sets it
  // and 0x21 does not.
  spec.format = bits == 8 ? 0x21 : 0x12;
  spec.channels = stereo ? 2 : 1;

  // Tables and pools stand before the driver's thread exists, so the mixer
  // never sees them half built.
  rate_ = rate;
  stereo_ = spec.channels - 1;
  sixteenBit_ = (spec.format & 0x02) ? 1 : 0;
  createTables(rate);
  // Requests are clamped, so music uses 1..64 channels and sound 8..128: asking for 0 sound
  // channels gives 8, and asking for 200 gives 128.
  musicChannelCount_ = std::min(std::max(musicChannels, 1u), 64u);
  soundChannelCount_ = std::min(std::max(soundChannels, 8u), 128u);
  musicChannels_ = new (std::nothrow) yssMusicChannel[musicChannelCount_];
  activeMusics_ = new (std::nothrow) yssMusicChannel*[musicChannelCount_];
  soundChannels_ = new (std::nothrow) yssSoundChannel[soundChannelCount_];
  activeSounds_ = new (std::nothrow) yssSoundChannel*[soundChannelCount_];
  // One check covers all four allocations. delete[] of the null ones does nothing.
  if (!musicChannels_ || !activeMusics_ || !soundChannels_ || !activeSounds_) {
    freePools();
    delete driver_;
    driver_ = nullptr;
    return YSS_NO_MEMORY;
  }
  for (uint32_t i = 0; i < musicChannelCount_; ++i) musicChannels_[i].owner_ = this;
  for (uint32_t i = 0; i < soundChannelCount_; ++i) soundChannels_[i].owner_ = this;
  // Both volumes start at 64, the ceiling volumeSounds and volumeMusics allow.
  musicVolume_ = soundVolume_ = 64;

  // Buffer length in frames, e.g. 200 ms at 44100 Hz gives 8820, capped at 32 bits.
  const uint64_t samples = uint64_t(uint32_t(bufferLength_)) * rate / 1000;
  // The driver is opened and resumed, and opened_ set, inside its critical section.
  driver_->enterCriticalSection();
  const int rc = driver_->open(&spec, samples > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(samples),
                               &yssSpeaker::audioCallback, this);
  if (rc != 0) {
    driver_->leaveCriticalSection();
    // A failed open keeps nothing: the next open makes a new driver.
    freePools();
    delete driver_;
    driver_ = nullptr;
    return rc;
  }
  driver_->resume();
  opened_ = 1;
  driver_->leaveCriticalSection();

  // Only a successfully opened speaker joins the list. The list mutex is taken after the critical
  // section is left, which keeps the lock order.
  std::lock_guard<std::mutex> guard(OpenSpeakersMutex());
  OpenSpeakers().push_back(this);
  return 0;
}

void yssSpeaker::freePools() {
  delete[] musicChannels_;
  delete[] activeMusics_;
  delete[] soundChannels_;
  delete[] activeSounds_;
  musicChannels_ = nullptr;
  activeMusics_ = nullptr;
  soundChannels_ = nullptr;
  activeSounds_ = nullptr;
  // Zero counts make every pool loop, channel() and the accessors see empty pools after a close or
  // a failed open.
  musicChannelCount_ = soundChannelCount_ = 0;
}

void yssSpeaker::close() {
  {
    // Leaving the list first stops releaseData from reaching this speaker while it shuts down.
    std::lock_guard<std::mutex> guard(OpenSpeakersMutex());
    auto& list = OpenSpeakers();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  if (opened_) {
    driver_->close();  // joins the writer thread: the pools are unused from here on
    opened_ = 0;
  }
  // Also runs when the speaker was never opened: deleting a null driver does nothing.
  delete driver_;
  driver_ = nullptr;
  freePools();
}

void yssSpeaker::releaseData(const uint8_t* data) {
  if (data == nullptr) return;
  std::lock_guard<std::mutex> guard(OpenSpeakersMutex());
  // The list mutex stays held while each speaker takes its own sound lock, the order the list
  // requires.
  for (yssSpeaker* s : OpenSpeakers()) s->stopChannelsPlaying(data);
}

// Matches by data pointer in both pools, whatever the channel's state.
void yssSpeaker::stopChannelsPlaying(const uint8_t* data) {
  yssSoundLock lock(this);
  for (uint32_t i = 0; i < musicChannelCount_; ++i)
    if (musicChannels_[i].data_ == data) musicChannels_[i].stop();
  for (uint32_t i = 0; i < soundChannelCount_; ++i)
    if (soundChannels_[i].data_ == data) soundChannels_[i].stop();
}

// One index space, music channels first. With 4 music and 8 sound channels, 5 is sound channel 1
// and 12 is null.
yssChannel* yssSpeaker::channel(int i) {
  if (i < 0) return nullptr;
  const uint32_t u = uint32_t(i);
  if (u < musicChannelCount_) return &musicChannels_[u];
  // Here u >= musicChannelCount_, so the subtraction cannot wrap.
  if (u - musicChannelCount_ < soundChannelCount_) return &soundChannels_[u - musicChannelCount_];
  return nullptr;
}

unsigned int yssSpeaker::playingChannelMusics() const {
  yssSoundLock lock(this);
  unsigned int n = 0;
  for (uint32_t i = 0; i < musicChannelCount_; ++i) n += musicChannels_[i].isPlaying() ? 1 : 0;
  return n;
}

unsigned int yssSpeaker::playingChannelSounds() const {
  yssSoundLock lock(this);
  unsigned int n = 0;
  for (uint32_t i = 0; i < soundChannelCount_; ++i) n += soundChannels_[i].isPlaying() ? 1 : 0;
  return n;
}

int yssSpeaker::playSound(yssSound* sound, unsigned int flags) {
  yssSoundLock lock(this);
  // -1 from maxplaybacks means no limit.
  if (!opened_ || sound == nullptr || sound->data() == nullptr) return YSS_CANNOT_PLAY;
  const int limit = sound->maxplaybacks();
  int chosen = -1;
  int playing = 0;  // busy channels playing this sound
  // Without a limit the first free channel is taken. With one, the scan runs to the end to count
  // this sound's playbacks, so the highest free channel ends up chosen.
  if (flags & YSS_FIRST_FREE) {
    for (uint32_t i = 0; i < soundChannelCount_; ++i) {
      const yssSoundChannel& c = soundChannels_[i];
      if (c.isFree()) {
        chosen = int(i);
        if (limit == -1) break;
      } else if (c.data_ == sound->data()) {
        ++playing;
      }
    }
  } else {
    // The low 16 bits name a sound channel; out of range or busy fails.
    const uint32_t c = flags & 0xFFFF;
    if (c >= soundChannelCount_ || !soundChannels_[c].isFree()) return YSS_CANNOT_PLAY;
    chosen = int(c);
    // Counts this sound's playbacks, as the first-free start does.
    if (limit != -1)
      for (uint32_t i = 0; i < soundChannelCount_; ++i)
        if (!soundChannels_[i].isFree() && soundChannels_[i].data_ == sound->data()) ++playing;
  }
  if (chosen < 0 || (limit != -1 && playing >= limit)) return YSS_CANNOT_PLAY;

  yssSoundChannel& c = soundChannels_[chosen];
  c.baseFrequency_ = sound->baseFrequency();
  c.frequency_ = sound->frequency();
  c.speed_ = sound->speed();
  c.looping_ = sound->loop() ? 1 : 0;
  c.pan_ = sound->pan();
  c.data_ = sound->data();
  c.eightBit_ = sound->eightBit() ? 1 : 0;
  c.stereoSource_ = sound->stereo() ? 1 : 0;
  // Makes the next fragment recompute step_ from frequency_.
  c.frequencyChanged_ = 1;
  c.position_ = 0;
  // Frames become 24.8 positions, e.g. 1000 frames give 256000.
  c.length_ = std::min(sound->frameCount(), kMaxSoundFrames) << 8;
  c.volume(sound->volume());
  c.play((flags & YSS_START_PAUSED) != 0);
  // The result is in channel()'s numbering: with 4 music channels, sound channel 2 returns 6.
  return int(musicChannelCount_) + chosen;
}

int yssSpeaker::playMusic(yssMusic* music, unsigned int flags) {
  yssSoundLock lock(this);
  if (!opened_ || music == nullptr || music->data() == nullptr) return YSS_CANNOT_PLAY;
  // The voice count read from the module signature must be 1..kMaxVoices.
  const int voices = yssMusic::translatePTSign(reinterpret_cast<const signed char*>(music->data() + yss_module::kSignature));
  if (voices < 1 || voices > int(yss_module::kMaxVoices)) return YSS_CANNOT_PLAY;
  int chosen = -1;
  if (flags & YSS_FIRST_FREE) {
    for (uint32_t i = 0; i < musicChannelCount_ && chosen < 0; ++i)
      if (musicChannels_[i].isFree()) chosen = int(i);
  } else {
    const uint32_t c = flags & 0xFFFF;
    if (c < musicChannelCount_ && musicChannels_[c].isFree()) chosen = int(c);
  }
  if (chosen < 0) return YSS_CANNOT_PLAY;
  yssMusicChannel& c = musicChannels_[chosen];
  c.setup(*music);
  c.pan(music->pan());
  c.loop(music->loop());
  c.volume(music->volume());
  c.play((flags & YSS_START_PAUSED) != 0);
  // Music indexes come first in channel()'s numbering, so chosen needs no offset.
  return chosen;
}

template <typename Channel>
void yssSpeaker::applyToAll(Channel* pool, uint32_t count, void (yssChannel::*op)()) {
  yssSoundLock lock(this);
  if (!opened_) return;
  for (uint32_t i = 0; i < count; ++i) (pool[i].*op)();
}

void yssSpeaker::stopSounds() { applyToAll(soundChannels_, soundChannelCount_, &yssChannel::stop); }
void yssSpeaker::stopMusics() { applyToAll(musicChannels_, musicChannelCount_, &yssChannel::stop); }
void yssSpeaker::pauseSounds() { applyToAll(soundChannels_, soundChannelCount_, &yssChannel::pause); }
void yssSpeaker::unpauseSounds() { applyToAll(soundChannels_, soundChannelCount_, &yssChannel::resume); }
void yssSpeaker::pauseMusics() { applyToAll(musicChannels_, musicChannelCount_, &yssChannel::pause); }
void yssSpeaker::unpauseMusics() { applyToAll(musicChannels_, musicChannelCount_, &yssChannel::resume); }

void yssSpeaker::suspend() {
  // Only while open; closed, there is no driver to suspend.
  if (opened_) driver_->suspend();
}

void yssSpeaker::resume() {
  if (opened_) driver_->resume();
}

void yssSpeaker::volumeSounds(unsigned int v) {
  yssSoundLock lock(this);
  soundVolume_ = v > 64 ? 64 : v;
  // Each channel gets its own volume_ again: its level is unchanged, but the setter runs again
  // with the new speaker volume.
  for (uint32_t i = 0; i < soundChannelCount_; ++i) soundChannels_[i].volume(soundChannels_[i].volume_);
}

void yssSpeaker::volumeMusics(unsigned int v) {
  yssSoundLock lock(this);
  musicVolume_ = v > 64 ? 64 : v;
  for (uint32_t i = 0; i < musicChannelCount_; ++i) musicChannels_[i].volume(musicChannels_[i].volume_);
}

void yssSpeaker::audioCallback(void* user, unsigned char* buffer, int bytes) {
  // A null user is ignored.
  if (user != nullptr) static_cast<yssSpeaker*>(user)->updateModSFX(buffer, bytes);
}

void yssSpeaker::updateModSFX(unsigned char* buffer, int bytes) {
  if (buffer == nullptr || bytes <= 0) return;
  // Silence is 0x80 for unsigned 8-bit output and 0 for signed 16-bit.
  const uint8_t silence = sixteenBit_ ? 0x00 : 0x80;
  // The active lists are built once per fragment; a channel started later waits for the next
  // fragment.
  uint32_t musics = 0, sounds = 0;
  for (uint32_t i = 0; i < musicChannelCount_; ++i)
    if (musicChannels_[i].isPlaying()) activeMusics_[musics++] = &musicChannels_[i];
  for (uint32_t i = 0; i < soundChannelCount_; ++i)
    if (soundChannels_[i].isPlaying()) activeSounds_[sounds++] = &soundChannels_[i];
  if (musics == 0 && sounds == 0) {
    std::memset(buffer, silence, size_t(bytes));
    return;
  }

  // Bytes per frame: 1 for 8-bit mono up to 4 for 16-bit stereo. With 4098 bytes of 16-bit stereo
  // there are 1024 frames, and the 2 trailing bytes are set to silence.
  const uint32_t frameBytes = (1u + stereo_) << sixteenBit_;
  const uint32_t frames = uint32_t(bytes) / frameBytes;
  std::memset(buffer + size_t(frames) * frameBytes, silence, uint32_t(bytes) - frames * frameBytes);
  for (auto** c = activeSounds_; c != activeSounds_ + sounds; ++c) {
    yssSoundChannel& s = **c;
    if (s.frequencyChanged_) {
      // Example: a 22050 Hz sound at 44100 Hz gives step 128, half a frame per output frame; at
      // 44100 Hz it gives 256, one frame.
      const uint64_t step = (uint64_t(s.frequency_) << 8) / rate_;  // (f << 16) / (rate << 8) without overflow
      s.step_ = step > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(step);
      s.frequencyChanged_ = 0;
    }
  }

  // Chosen once per fragment. A sound that stops partway still leaves its sums cleared and read,
  // so they stay valid.
  const StoreKernel store = kStore[sixteenBit_][stereo_][sounds != 0];
  // 4 KiB of sums on the writer thread's stack.
  int32_t l[kBlockFrames], r[kBlockFrames], sl[kBlockFrames], sr[kBlockFrames];
  // E.g. 1000 frames mix as blocks of 256, 256, 256 and 232.
  for (uint32_t done = 0; done < frames;) {
    const uint32_t n = std::min(frames - done, kBlockFrames);
    // Only the sums that are read: right ones in stereo, sound ones while
    // sounds play.
    std::memset(l, 0, n * sizeof(int32_t));
    if (stereo_) std::memset(r, 0, n * sizeof(int32_t));
    if (sounds != 0) {
      std::memset(sl, 0, n * sizeof(int32_t));
      if (stereo_) std::memset(sr, 0, n * sizeof(int32_t));
    }
    for (uint32_t i = 0; i < musics; ++i) {
      if (stereo_)
        activeMusics_[i]->render<true>(l, r, n);
      else
        activeMusics_[i]->render<false>(l, r, n);
    }
    for (uint32_t i = 0; i < sounds; ++i) {
      yssSoundChannel& s = *activeSounds_[i];
      // Skips a sound that ran out in an earlier block of this fragment.
      if (!s.isPlaying()) continue;
      // Mono output always folds. In stereo, pan 128 keeps a stereo source's two sides apart; any
      // other pan folds and splits.
      const int out = !stereo_ ? yss_detail::SoundMixer::kMono
                      : s.pan_ == 128 ? yss_detail::SoundMixer::kCentre
                                      : yss_detail::SoundMixer::kPanned;
      yss_detail::SoundMixer::kKernels[s.eightBit_][s.stereoSource_][out](s, sl, sr, n);
    }
    // Each block lands at its own frame offset in the driver's buffer.
    store(buffer + size_t(done) * frameBytes, l, r, sl, sr, n);
    done += n;
  }
}
