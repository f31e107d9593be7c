#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/cexit.h"
#include "platform/cwindow.h"

namespace {

// A device that does not open is named with the system's reason: without
// it the program can only end, and the player (or whoever helps) must know why.
void DeviceFailed(const char* what) {
  std::fprintf(stderr, "vostrel: cannot %s: %s\n", what, std::strerror(errno));
  ycExitFailed();
}

}  // namespace

int ycWinArguments(int argc, char** argv, int& exitCode) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") != 0) continue;
    std::printf("Usage: %s\n"
                "The console build takes no options: it shows the game on \"/dev/fb0\", reads the\n"
                "keypad's registers through \"/dev/mem\" and plays its sound on \"/dev/dsp\".\n",
                argv[0]);
    exitCode = 0;
    return -1;
  }
  return argc;
}

bool ycWinFixedSeed(uint32_t&) { return false; }

bool ycWinPlayback(const uint8_t*&, uint32_t&) { return false; }
bool ycWinRecordRequested(uint32_t&) { return false; }
void ycWinRecordingDone(const void*, uint32_t) {}
void ycWinRecordingFull() {}

int32_t ycWinOpenMemory() {
  const int32_t descriptor = open("/dev/mem", O_RDWR);
  if (descriptor < 0) DeviceFailed("open /dev/mem");
  return descriptor;
}

int32_t ycWinOpenFramebuffer(const char16_t*) {
  const int32_t descriptor = open("/dev/fb0", O_RDWR);
  if (descriptor < 0) DeviceFailed("open /dev/fb0");
  return descriptor;
}

void ycWinCloseMemory(int32_t descriptor) {
  if (descriptor >= 0) close(descriptor);
}

void ycWinCloseFramebuffer(int32_t descriptor) {
  if (descriptor >= 0) close(descriptor);
}

void* ycWinMapRegisters(int32_t memoryDescriptor) {
  if (memoryDescriptor < 0) return nullptr;
  void* block = mmap(nullptr, YC_REGISTER_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED, memoryDescriptor,
                     static_cast<off_t>(YC_REGISTER_BASE));
  if (block != MAP_FAILED) return block;
  DeviceFailed("map the keypad's registers from /dev/mem");
  return nullptr;
}

void ycWinUnmapRegisters(void* block) {
  if (block != nullptr) munmap(block, YC_REGISTER_BYTES);
}

// The keypad is read straight from the registers; nothing happens between passes.
uint32_t ycWinBeginPass(void*) { return 0; }
uint32_t ycWinEndPass() { return 0; }
// Nothing can hide this program: a key press brings it back (the button loop).
void ycWinMinimize() {}
