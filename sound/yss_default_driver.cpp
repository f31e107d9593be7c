// The driver a speaker opens when it was given none: the output the device
// back end names (platform/csound.h). The console names its OSS device; the
// host passes on VOSTREL_SOUND:
//   oss[:<device>]  the OSS driver ("/dev/dsp" unless named)
//   wav:<file>      every mixed fragment appended to a WAV file, at real time
//   null            fragments dropped at real time
//   sdl             SDL2's audio device, in programs that link the SDL2 driver
//   fail            no output: the game runs silent
// No choice: SDL2's audio while a window is open (the SDL2 driver registers
// itself, yssSetSdlDriver), else the OSS driver when "/dev/dsp" opens for
// writing, else null.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "platform/coutput.h"
#include "platform/csound.h"
#include "sound/yss_gp2x.h"
#include "sound/yss_host_drivers.h"

namespace {

bool DspOpens() {
  int fd = ::open("/dev/dsp", O_WRONLY | O_NONBLOCK);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

yssDriver* (*g_sdlCreate)() = nullptr;
bool (*g_sdlPreferred)() = nullptr;

}  // namespace

void yssSetSdlDriver(yssDriver* (*create)(), bool (*preferred)()) {
  g_sdlCreate = create;
  g_sdlPreferred = preferred;
}

yssDriver* yssCreateDefaultDriver() {
  const char* choice = ycSndDefaultOutput();
  if (choice == nullptr || *choice == 0) {
    if (g_sdlCreate != nullptr && g_sdlPreferred != nullptr && g_sdlPreferred()) return g_sdlCreate();
    if (DspOpens()) return new (std::nothrow) yssGP2X();
    return new (std::nothrow) yssNullDriver();
  }
  if (std::strcmp(choice, "oss") == 0) return new (std::nothrow) yssGP2X();
  if (std::strncmp(choice, "oss:", 4) == 0) return new (std::nothrow) yssGP2X(choice + 4, true);
  if (std::strcmp(choice, "sdl") == 0 && g_sdlCreate != nullptr) return g_sdlCreate();
  if (std::strncmp(choice, "wav:", 4) == 0) return new (std::nothrow) yssWavDriver(choice + 4);
  if (std::strcmp(choice, "fail") == 0) return new (std::nothrow) yssFailDriver();
  return new (std::nothrow) yssNullDriver();
}

bool yssCheckDefaultOutput(char* message, size_t size) {
  const char* choice = ycSndDefaultOutput();
  if (choice == nullptr || *choice == 0 || std::strcmp(choice, "oss") == 0 || std::strcmp(choice, "null") == 0 ||
      std::strcmp(choice, "fail") == 0 || (std::strcmp(choice, "sdl") == 0 && g_sdlCreate != nullptr))
    return true;
  if (std::strcmp(choice, "sdl") == 0) {
    std::snprintf(message, size, "VOSTREL_SOUND=sdl: this program has no SDL2 sound");
  } else if (std::strncmp(choice, "oss:", 4) == 0) {
    if (choice[4] == 0) {
      std::snprintf(message, size, "VOSTREL_SOUND=oss: names no device");
    } else {
      // A device named on purpose that does not open would leave the run
      // silent without a word, and a name that is no device (a file, a
      // socket...) would be written over with raw sound: told by its type,
      // never opened. Without waiting: a busy device, or a FIFO that no one
      // reads, answers at once.
      struct stat info {};
      int error = ::stat(choice + 4, &info) != 0 ? errno : 0;
      if (error == 0 && S_ISDIR(info.st_mode)) error = EISDIR;  // a folder keeps the system's word
      if (error == 0) {
        if (const char* unfit = yssGP2X::notADevice(info.st_mode)) {
          std::snprintf(message, size, "VOSTREL_SOUND=%s: cannot use %s as the sound device: %s", choice, choice + 4,
                        unfit);
          return false;
        }
        error = yssGP2X::tryDevice(choice + 4);
        if (error == 0) return true;
      }
      std::snprintf(message, size, "VOSTREL_SOUND=%s: cannot open the sound device %s: %s", choice, choice + 4,
                    std::strerror(error));
    }
  } else if (std::strncmp(choice, "wav:", 4) == 0) {
    if (choice[4] == 0) {
      std::snprintf(message, size, "VOSTREL_SOUND=wav: names no file");
    } else {
      // Claimed first: the probe removes the leftovers of the name, and a
      // file the run reads may have the name of one.
      std::string clash;
      const char* other = ycOutClaim(choice + 4, "the sound file", &clash);
      const int error = other == nullptr ? ycOutProbe(choice + 4) : 0;
      if (error == 0 && other == nullptr) return true;
      std::snprintf(message, size, "VOSTREL_SOUND=%s: cannot create %s: %s", choice, choice + 4,
                    other != nullptr ? ycOutClaimReason(other, clash).c_str() : ycOutReason(error));
    }
  } else {
    std::snprintf(message, size, "VOSTREL_SOUND=%s is none of oss, oss:DEVICE, wav:FILE, null, sdl, fail", choice);
  }
  return false;
}
