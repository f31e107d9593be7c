// The sound library's output driver interface. yssSpeaker is its only user:
// it creates one driver in its open, hands it the output format and its mixing
// callback, and deletes it in its close. A driver owns the writer thread (if
// it has one) and the sound lock that keeps that thread's mixing apart from the
// game thread's changes to channels.
#pragma once
#include <cstddef>
#include <cstdint>

// Output format. format bits: 0x01 8-bit, 0x02 16-bit, 0x10 signed, 0x20
// unsigned; the mixer asks for 0x12 (16-bit signed) or 0x21 (8-bit unsigned).
struct AudioSpec {
  uint32_t frequency;  // frames per second
  uint32_t format;
  uint32_t channels;   // 1 mono, 2 stereo (interleaved left, right)
};

// Fills bytes of interleaved samples in the driver's format; called on the
// writer thread with the sound lock held.
typedef void (*yssAudioCallback)(void* user, unsigned char* buffer, int bytes);

class yssDriver {
 public:
  virtual ~yssDriver() {}
  // samples: wanted output buffer length in frames. 0 or a negative code.
  virtual int open(AudioSpec* spec, unsigned int samples, yssAudioCallback callback, void* user) = 0;
  virtual int close() = 0;  // never with the sound lock held
  // The sound lock: recursive, exists from construction on.
  virtual void enterCriticalSection() = 0;
  virtual void leaveCriticalSection() = 0;
  // No callback runs and nothing is written from its return until resume;
  // never with the sound lock held.
  virtual void suspend() = 0;
  virtual void resume() = 0;
};

// Result codes of the drivers' open and close.
enum : int {
  YSS_DRIVER_BAD_FORMAT = -1,  // also: the device cannot be opened or started
  YSS_DRIVER_ALREADY_OPEN = -2,
  YSS_DRIVER_NOT_OPEN = -3,
  YSS_DRIVER_NO_MEMORY = -10,
  YSS_DRIVER_NO_ARGUMENT = -11,
};

// The driver a speaker creates when it was given no factory of its own: the
// output the device back end names, the OSS device on the console, the
// VOSTREL_SOUND choice on the host (yss_default_driver.cpp). Null when none
// can be created.
yssDriver* yssCreateDefaultDriver();
// Whether that output can be had as named, asked by the program before
// anything opens: false, with one line in message, for a choice no driver
// answers to, a "wav:" or "oss:" without its name, "sdl" in a program
// without SDL2's sound, a WAV file that cannot be created, or an OSS device
// named after "oss:" that does not open for writing (plain "oss", the
// console's own device, is not asked: without it the game runs silent).
bool yssCheckDefaultOutput(char* message, size_t size);
