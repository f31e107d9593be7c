// ClassYDisplay's services: the surface factory in the drawing buffer's type,
// the small 3D pipeline's state (shading, world matrix) and drawing straight
// onto the drawing buffer. The operations that call a 3D model sit with the
// model, above the display: loaders/ysurf_3d_display.cpp.
#include "foundation/records/yarvrecords.h"
#include "foundation/ymod_math.h"
#include "foundation/ymod_memory.h"
#include "foundation/ymod_std.h"
#include "graphics/ymod_dsp.h"
#include "graphics/ymod_dsp_detail.h"
#include "graphics/ysurf_2drgba.h"
#include "platform/chelper.h"

// A name shorter than YC_MAXPATH characters is copied into out. A null name, or one that fills the
// whole array with no room left for its terminator, returns false and leaves out untouched; the
// callers then answer YDSP_BADARGUMENT.
bool ydsp_detail::WidenName(const char* name, char16_t (&out)[YC_MAXPATH]) {
  if (name == nullptr || ClassYStd::StrLen(name, YC_MAXPATH) >= static_cast<uint32_t>(YC_MAXPATH)) return false;
  ClassYStd::StrCpy(out, name, YC_MAXPATH);
  return true;
}

namespace {

// Platform results of asking for video memory. A code the table does not
// know is a failure too (1), never success.
const int32_t kVideoMemoryErrors[3] = {YDSP_FAILED, YDSP_UNSUPPORTED, YDSP_FAILED};

}  // namespace

// Each overload links the surface to the display's core data before creating or loading it, and
// always gives it the drawing buffer's type, whatever the source image holds.
uint32_t ClassYDisplay::CreateSurface(Y2DSurface* surface, uint32_t w, uint32_t h, uint32_t flags) {
  if (surface == nullptr) return YDSP_BADARGUMENT;
  surface->LinkYCD(coreData);
  return surface->Create(w, h, bufferType, flags);
}

uint32_t ClassYDisplay::CreateSurface(Y2DSurface* surface, void* data, uint32_t size, uint32_t flags) {
  if (surface == nullptr) return YDSP_BADARGUMENT;
  surface->LinkYCD(coreData);
  return surface->LoadImage(data, size, bufferType, flags);
}

// The narrow name is widened here, then the wide overload links the surface and loads it.
uint32_t ClassYDisplay::CreateSurface(Y2DSurface* surface, const char* name, uint32_t flags) {
  char16_t wide[YC_MAXPATH];
  if (surface == nullptr || !ydsp_detail::WidenName(name, wide)) return YDSP_BADARGUMENT;
  return CreateSurface(surface, static_cast<const char16_t*>(wide), flags);
}

uint32_t ClassYDisplay::CreateSurface(Y2DSurface* surface, const char16_t* name, uint32_t flags) {
  if (surface == nullptr) return YDSP_BADARGUMENT;
  surface->LinkYCD(coreData);
  return surface->LoadImage(name, bufferType, flags);
}

uint32_t ClassYDisplay::CreateSurface(Y2DSurfaceRGBA* surface, uint32_t w, uint32_t h, uint32_t flags) {
  if (surface == nullptr) return YDSP_BADARGUMENT;
  surface->LinkYCD(coreData);
  return surface->Create(w, h, bufferType, flags);
}

uint32_t ClassYDisplay::CreateSurface(Y2DSurfaceRGBA* surface, void* data, uint32_t size, uint32_t flags) {
  if (surface == nullptr) return YDSP_BADARGUMENT;
  surface->LinkYCD(coreData);
  return surface->LoadImage(data, size, bufferType, flags);
}

uint32_t ClassYDisplay::CreateSurface(Y2DSurfaceRGBA* surface, const char* name, uint32_t flags) {
  char16_t wide[YC_MAXPATH];
  if (surface == nullptr || !ydsp_detail::WidenName(name, wide)) return YDSP_BADARGUMENT;
  return CreateSurface(surface, static_cast<const char16_t*>(wide), flags);
}

uint32_t ClassYDisplay::CreateSurface(Y2DSurfaceRGBA* surface, const char16_t* name, uint32_t flags) {
  if (surface == nullptr) return YDSP_BADARGUMENT;
  surface->LinkYCD(coreData);
  return surface->LoadImage(name, bufferType, flags);
}

// Only the pointer is kept; the display neither copies nor frees the surface.
void ClassYDisplay::BindTexture(Y2DSurfaceRGBA* surface) { texture = surface; }

// Indexes 0-7 match the eight lights that Initialize allocates. Before those exist, or for a
// higher index, the call does nothing.
void ClassYDisplay::UseLight(uint8_t index, bool on) {
  if (index < 8 && lights != nullptr) lights[index].enabled = on ? 1 : 0;
}

void ClassYDisplay::WorldReset() { ClassYMath::MatrixLoadIdentity(worldMatrix); }

// A zero move would multiply by the identity, so it is skipped.
void ClassYDisplay::WorldTranslate(int32_t x, int32_t y, int32_t z) {
  if (x == 0 && y == 0 && z == 0) return;
  int32_t m[16];
  ClassYMath::MatrixLoadIdentity(m);
  ClassYMath::MatrixSetTranslate(x, y, z, m);
  ClassYMath::MatrixMultiply(worldMatrix, m);
}

// Angles are cut to 16 bits, so 65546 turns like 10. Building the rotation needs the math module's
// instance, and without one the call does nothing.
void ClassYDisplay::WorldRotate(int32_t x, int32_t y, int32_t z) {
  if (x == 0 && y == 0 && z == 0) return;
  if (coreData == nullptr || coreData->math == nullptr) return;
  int32_t m[16];
  ClassYMath::MatrixLoadIdentity(m);
  coreData->math->MatrixSetRotate(static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(z), m);
  ClassYMath::MatrixMultiply(worldMatrix, m);
}

void ClassYDisplay::WorldScale(int32_t x, int32_t y, int32_t z) {
  if (x == 65536 && y == 65536 && z == 65536) return;
  int32_t m[16] = {};
  m[0] = x >> 4;
  m[5] = y >> 4;
  m[10] = z >> 4;
  m[15] = 4096;
  ClassYMath::MatrixMultiply(worldMatrix, m);
}

int32_t ClassYDisplay::BltFast(int32_t x, int32_t y, Y2DSurface* source, const tagRECT* rect) {
  return buffer.BltFast(x, y, source, rect, 0, 0);
}

void ClassYDisplay::DrawFont(int32_t x, int32_t y, Y2DSurface* font, const char* text, int32_t) {
  buffer.DrawFont(x, y, font, text, 1, 0);
}

void ClassYDisplay::DrawFont(int32_t x, int32_t y, Y2DSurface* font, const char16_t* text, int32_t) {
  buffer.DrawFont(x, y, font, text, 1, 0);
}

// Sixteen bytes hold the longest text, eleven characters for -2147483648 plus the terminator.
void ClassYDisplay::DrawFont(int32_t x, int32_t y, Y2DSurface* font, int32_t number, int32_t alignment) {
  // The signed form negates in unsigned arithmetic: -2^31 draws whole.
  char text[16];
  ClassYStd::IntToStr(text, number, 10, true);
  DrawFont(x, y, font, static_cast<const char*>(text), alignment);
}

// The top byte goes as the level for fill mode 8, the mode the cross-fade wipe uses with its
// opacity: 0x80FF0000 fills pure red at level 0x80.
void ClassYDisplay::FillRect(const tagRECT* rect, uint32_t colour) {
  buffer.FillRect(rect, colour & 0xFFFFFF, 8, colour >> 24);
}

// Both outputs are zeroed first, so a failure leaves them at 0. On success a gets the platform's
// second word and b its first.
uint32_t ClassYDisplay::GetVideoMemory(uint32_t& a, uint32_t& b) {
  a = b = 0;
  uint32_t words[2] = {0, 0};
  const uint32_t code = ycDspGetVideoMemory(platformDisplay, words);
  if (code == 0) {
    a = words[1];
    b = words[0];
    return YDSP_OK;
  }
  // A code the table does not list falls to entry 0, a failure.
  return static_cast<uint32_t>(ycExMapError(static_cast<int32_t>(code), kVideoMemoryErrors, 3));
}
