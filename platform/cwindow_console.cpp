#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/cwindow.h"

int ycWinArguments(int argc, char**, int&) { return argc; }

bool ycWinFixedSeed(uint32_t&) { return false; }

bool ycWinPlayback(const uint8_t*&, uint32_t&) { return false; }
bool ycWinRecordRequested(uint32_t&) { return false; }
void ycWinRecordingDone(const void*, uint32_t) {}

int32_t ycWinOpenMemory() { return open("/dev/mem", O_RDWR); }

int32_t ycWinOpenFramebuffer(const char16_t*) { return open("/dev/fb0", O_RDWR); }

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
  return block == MAP_FAILED ? nullptr : block;
}

void ycWinUnmapRegisters(void* block) {
  if (block != nullptr) munmap(block, YC_REGISTER_BYTES);
}

// The keypad is read straight from the registers; nothing happens between passes.
uint32_t ycWinBeginPass(void*) { return 0; }
void ycWinEndPass() {}
// Nothing can hide this program: a key press brings it back (the button loop).
void ycWinMinimize() {}
