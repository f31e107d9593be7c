/*
 * Supplies the machinery every reader shares: a byte cursor over a block the loader does not own,
 * default Starts that refuse every format, a walk that offers data to each registered loader in
 * slot order, and the reading of a whole file into tracked memory. A reader calls LinkData first,
 * may then set the byte order, and then reads. Each Read call checks BytesLeft before touching
 * data, so no read passes size.
 */
#include "loaders/yldr_base.h"

#include <cstring>

#include "foundation/ymod_file.h"
#include "foundation/ymod_memory.h"

ClassYLoaderBase::ClassYLoaderBase() : bigEndian(false), data(nullptr), position(0), size(0) {}

ClassYLoaderBase::~ClassYLoaderBase() = default;

uint32_t ClassYLoaderBase::Start(Y2DSurfaceBase*, void*, uint32_t, uint8_t, uint32_t) { return YLDR_NOTFORMAT; }

// Answering 3 lets a walk pass over a loader that has no Start of its own for this kind of
// surface.
uint32_t ClassYLoaderBase::Start(Y3DSurface*, void*, uint32_t, int8_t, uint32_t) { return YLDR_NOTFORMAT; }

void ClassYLoaderBase::LinkData(void* block, uint32_t blockSize) {
  data = static_cast<uint8_t*>(block);
  // No block has no bytes, whatever size comes with it.
  size = data != nullptr ? blockSize : 0;
  position = 0;
}

uint32_t ClassYLoaderBase::Read8(uint8_t* out) {
  if (BytesLeft() < 1) return 0;
  *out = data[position++];
  return 1;
}

uint32_t ClassYLoaderBase::Read16(uint16_t* out) {
  if (BytesLeft() < 2) return 0;
  const uint8_t* p = data + position;
  *out = static_cast<uint16_t>(bigEndian ? p[0] << 8 | p[1] : p[1] << 8 | p[0]);
  position += 2;
  return 1;
}

uint32_t ClassYLoaderBase::Read32(uint32_t* out) {
  if (BytesLeft() < 4) return 0;
  const uint8_t* p = data + position;
  *out = bigEndian ? uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]
                   : uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
  position += 4;
  return 1;
}

uint32_t ClassYLoaderBase::ReadStream(void* dest, uint32_t count) {
  const uint32_t left = BytesLeft();
  if (left == 0) return 0;
  const uint32_t n = count < left ? count : left;
  if (n != 0) std::memcpy(dest, data + position, n);
  // A short tail is copied as far as it goes and still answers 1, leaving the position at size.
  position += n;
  return 1;
}

namespace {

// One walk for both kinds of surface: start(slot) is the Start of the kind.
template <class StartFn>
uint32_t Walk(ClassYLoaderBase* const* slots, StartFn start) {
  if (slots == nullptr) return YLDR_NOTFORMAT;
  // Exactly 16 entries are read from slots, filled or not.
  for (int i = 0; i < 16; ++i) {
    if (slots[i] == nullptr) continue;
    const uint32_t result = start(slots[i]);
    if (result != YLDR_NOTFORMAT && result != YLDR_TRYNEXT) return result;
  }
  return YLDR_NOTFORMAT;
}

}  // namespace

uint32_t YLoader_Walk2D(ClassYLoaderBase* const* slots, Y2DSurfaceBase* surface, void* data, uint32_t size,
                        uint8_t colorFormat, uint32_t flags) {
  return Walk(slots, [&](ClassYLoaderBase* l) { return l->Start(surface, data, size, colorFormat, flags); });
}

uint32_t YLoader_Walk3D(ClassYLoaderBase* const* slots, Y3DSurface* surface, void* data, uint32_t size,
                        int8_t scaleShift, uint32_t flags) {
  return Walk(slots, [&](ClassYLoaderBase* l) { return l->Start(surface, data, size, scaleShift, flags); });
}

uint32_t YLoader_ReadFile(ClassYMemory* memory, const char16_t* name, uint8_t*& block, uint32_t& blockSize) {
  // Cleared first so that every failure leaves the caller nothing to release.
  block = nullptr;
  blockSize = 0;
  if (memory == nullptr || name == nullptr) return YLDR_BADARGUMENT;
  ClassYFile file;
  if (file.Open(name, 1) == 0) return YLDR_NOFILE;
  const uint32_t n = file.Size(static_cast<const char16_t*>(nullptr));
  if (n == 0) return YLDR_EMPTYFILE;
  // Checked before allocating, so an oversized file costs no allocation.
  if (n > YLDR_MAXBLOCK) return YLDR_NOMEMORY;
  auto* bytes = static_cast<uint8_t*>(memory->AllocList(n));
  if (bytes == nullptr) return YLDR_NOMEMORY;
  if (!file.Read(bytes, n)) {
    memory->DeAllocList(bytes);
    return YLDR_DAMAGED;
  }
  block = bytes;
  blockSize = n;
  return YLDR_OK;
}
