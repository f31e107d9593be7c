/*
 * Opens an SDL2 audio device in the format the fragment driver's spec asks for, queues written
 * bytes to it and closes it, starting and quitting SDL's audio subsystem around the device. At
 * static initialization it passes a driver factory and a video-running check to yssSetSdlDriver.
 */
#include "sound/yss_sdl_driver.h"

#include <new>

#include "sound/yss_host_drivers.h"

int yssSdlDriver::openDevice() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return YSS_DRIVER_BAD_FORMAT;
  audioStarted_ = true;
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(spec().frequency);
  // Bit 0x02 of the spec's format selects 16-bit signed little-endian; otherwise unsigned 8-bit.
  want.format = (spec().format & 0x02) ? AUDIO_S16LSB : AUDIO_U8;
  want.channels = static_cast<Uint8>(spec().channels);
  want.samples = 1024;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts to the device's own format
  if (device_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // Cleared so closeDevice does not quit the subsystem a second time.
    audioStarted_ = false;
    return YSS_DRIVER_BAD_FORMAT;
  }
  // SDL opens devices paused; this starts playback.
  SDL_PauseAudioDevice(device_, 0);
  return 0;
}

bool yssSdlDriver::writeDevice(const uint8_t* bytes, uint32_t count) {
  return device_ != 0 && SDL_QueueAudio(device_, bytes, count) == 0;
}

void yssSdlDriver::closeDevice() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
  if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audioStarted_ = false;
}

namespace {

// Nothrow new yields null on allocation failure instead of throwing.
yssDriver* NewSdlDriver() { return new (std::nothrow) yssSdlDriver(); }
bool WindowOpen() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

[[maybe_unused]] const bool g_registered = (yssSetSdlDriver(NewSdlDriver, WindowOpen), true);

}  // namespace
