// Sound output through SDL2's audio device, for the host build's window.
// Linking it registers it with the host's default-driver choice
// (yss_default_driver_host.cpp): VOSTREL_SOUND=sdl picks it, and with
// VOSTREL_SOUND unset it is the default while SDL2's video is running (a
// window is open).
#pragma once
#include <SDL.h>

#include "sound/yss_fragment_driver.h"

class yssSdlDriver final : public yssFragmentDriver {
 public:
  yssSdlDriver() : device_(0), audioStarted_(false) {}
  ~yssSdlDriver() override { shutdown(); }

 protected:
  int openDevice() override;
  // SDL2 queues what it is given without blocking: the fragment driver's
  // pacing holds the writer thread to real time.
  bool writeDevice(const uint8_t* bytes, uint32_t count) override;
  void closeDevice() override;

 private:
  SDL_AudioDeviceID device_;
  bool audioStarted_;
};
