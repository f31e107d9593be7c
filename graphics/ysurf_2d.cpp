// Y2DSurface core: creation and release, locking, single pixels, colour key
// and clip rectangle.
#include "graphics/ysurf_2d.h"

#include <cstddef>

#include "foundation/records/yarvrecords.h"
#include "foundation/ymod_memory.h"
#include "graphics/yeffect.h"
#include "graphics/ymod_dsp.h"
#include "graphics/ypixelformat.h"

namespace {

// The largest block a surface asks of the memory module. Sizes come from
// image files, so they are computed in 64 bits and refused above this before
// anything is allocated.
constexpr uint64_t kMaxBlockBytes = 0x7FFFFF00u;

// The element index of physical (x, y), computed in size_t so that a large surface does not
// overflow 32 bits; callers multiply it by the bytes per pixel. For example x 5, y 2 and pitch 12
// give element 29, which is byte 116 at 32 bits.
size_t ElementIndex(int32_t x, int32_t y, uint32_t pitch) {
  return static_cast<size_t>(y) * pitch + static_cast<size_t>(x);
}

// One 8-bit channel of a 0x00RRGGBB-style colour; shifts 0, 8 and 16 give the three channels that
// PutPixelRaw blends.
uint32_t Channel(uint32_t c, int shift) { return (c >> shift) & 0xFF; }

}  // namespace

// The font layout starts as characters 32 to 127 on one sheet row of 128, the same values that
// Init restores on every create.
Y2DSurface::Y2DSurface()
    : native(nullptr),
      firstChar(32),
      lastChar(127),
      fontPadX(0),
      fontPadY(0),
      sheetPerRow(128),
      sheetRows(1),
      charset(nullptr),
      scanlineBuffers{},
      glyphs(nullptr),
      pixels(nullptr),
      paletteIndexMap(nullptr),
      colorKey(0),
      lockCount(0) {}

// Free does nothing while state is 0, so the destructor frees the palette itself.
Y2DSurface::~Y2DSurface() {
  Free();
  // A Create that failed before the surface existed may have left its palette.
  ClassYMemory::DeAlloc(palette);
  palette = nullptr;
}

// Settles the memory and video types, then either clears a matching surface in place or frees it
// and builds it anew: palette, sizes checked in 64 bits, native surface or system memory, Init, a
// first clear and registration with the display. Size fields are written only after every check
// has passed.
uint32_t Y2DSurface::Create(uint32_t width, uint32_t height, uint8_t type, uint32_t flags) {
  ClassYDisplay* display = Display();
  if (display == nullptr || coreData->memory == nullptr) return YDSP_BADARGUMENT;
  if ((flags & 15) == 0 && coreData->displayConfig != nullptr) flags += coreData->displayConfig->surfaceMemory;
  uint32_t memoryType = flags & 15;
  if (memoryType > 3 || width == 0 || height == 0) return YDSP_BADARGUMENT;
  // A configuration that names no memory type means system memory, not
  // "nothing created".
  if (memoryType == 0) memoryType = 1;
  // Nonzero bits 8-15 override the type argument; flags 0x0301 give video type 3 in memory type 1.
  uint8_t wantedType = (flags >> 8) & 0xFF ? static_cast<uint8_t>((flags >> 8) & 0xFF) : type;

  // A surface in state 4 never takes the clear-only path; it is freed and created again.
  if (IsCreated()) {
    // Same flags, size and format: only clear. The format is compared too, so
    // that a re-create in another format really changes it.
    if ((state & 15) != 4 && flags == createFlags && width == GetWidth() && height == GetHeight() &&
        wantedType == videoType) {
      // Every pixel, not only those inside the clip rectangle.
      tagRECT kept = clip;
      // FillRectV with a null rectangle fills the clip rectangle, so the clip is widened to the
      // whole physical surface for the clear and then put back.
      SetRect(&clip, 0, 0, static_cast<int32_t>(realWidth), static_cast<int32_t>(realHeight));
      FillRectV(nullptr, 0, 0, 0, false);
      clip = kept;
      ReleaseFontAndMask();
      return YDSP_OK;
    }
    Free();
  }
  // Recorded before allocating, so a later Create with the same flags can take the clear-only
  // path.
  createFlags = flags;
  if (palette == nullptr) {
    palette = static_cast<uint32_t*>(ClassYMemory::Alloc(256 * sizeof(uint32_t)));
    if (palette == nullptr) return YDSP_NOMEMORY;
  }
  // Only a surface in the display's own format may live in native memory.
  if (wantedType != display->nativeType) memoryType = 1;
  const uint8_t bytes = YPix_BytesPerPixel(wantedType);
  if (bytes == 0) return YDSP_FAILED;

  // With swapped axes the physical width and height are the virtual height and width. The pitch
  // rounds the physical width up to a multiple of 4 (10 becomes 12). The scanline rows cover every
  // virtual row: a virtual 30 x 100 gives physical 100 x 30 and pitch 100, so rows is 100.
  const bool swapped = display->axesSwapped != 0;
  const uint64_t newRealWidth = swapped ? height : width;
  const uint64_t newRealHeight = swapped ? width : height;
  const uint64_t newPitch = (newRealWidth + 3) & ~static_cast<uint64_t>(3);
  const uint64_t rows = (newRealHeight < newPitch && swapped) ? newPitch : newRealHeight;
  const uint64_t blockBytes = newPitch * newRealHeight * bytes;
  // rows * 16 matches the largest scanline buffer Init allocates. For example 65536 x 65536 at 4
  // bytes is 2^34 bytes, which is refused here.
  if (blockBytes > kMaxBlockBytes || rows * 16 > kMaxBlockBytes) return YDSP_NOMEMORY;

  videoType = wantedType;
  bitsPerPixel = static_cast<uint8_t>(bytes * 8);
  realWidth = static_cast<uint32_t>(newRealWidth);
  realHeight = static_cast<uint32_t>(newRealHeight);
  pitch = static_cast<uint32_t>(newPitch);
  if (display->gl != nullptr) memoryType = 1;
  // A native surface that cannot be made falls back to system memory instead of failing.
  if (memoryType == 2 || memoryType == 3) {
    int32_t status = 0;
    native = ycDspCreateNativeSurface(display->platformDisplay, status, memoryType == 3, false,
                                      static_cast<int32_t>(pitch), static_cast<int32_t>(realHeight));
    if (native == nullptr) memoryType = 1;
  }
  if (memoryType == 1) {
    pixels = static_cast<uint8_t*>(coreData->memory->AllocList(static_cast<uint32_t>(blockBytes)));
    if (pixels == nullptr) return YDSP_NOMEMORY;
  }
  // On failure ReleaseAll frees the pixels, palette and native surface; state is still 0, so every
  // pixel operation refuses the surface.
  if (Init() != 0) {
    ReleaseAll();
    return YDSP_NOMEMORY;
  }
  // The memory type actually used (1 to 3). LockPixels reads it to decide whether the platform
  // surface must be locked.
  state = static_cast<uint8_t>(memoryType);
  FillRectV(nullptr, 0, 0, 0, false);
  ReleaseFontAndMask();
  // Registration in the display's list is the last step; if it fails, Free undoes everything.
  if (display->HandleSurfList(this, true) == 0) {
    Free();
    return YDSP_NOMEMORY;
  }
  return YDSP_OK;
}

// Resets the palette, clip rectangle and font layout, then replaces the four scanline buffers all
// or nothing: if one allocation fails, those made before it are freed.
uint32_t Y2DSurface::Init() {
  ClassYMemory* memory = coreData != nullptr ? coreData->memory : nullptr;
  if (memory == nullptr) return YDSP_NOMEMORY;
  uint32_t rows = realHeight;
  if (rows < pitch && AxesSwapped()) rows = pitch;  // one entry per virtual row
  if (palette != nullptr)
    for (int i = 0; i < 256; ++i) palette[i] = 0;
  SetRect(&clip, 0, 0, static_cast<int32_t>(realWidth), static_cast<int32_t>(realHeight));
  sheetRows = 1;
  firstChar = 32;
  sheetPerRow = 128;
  lastChar = 127;
  fontPadX = 0;
  fontPadY = 0;
  ReleaseFontAndMask();
  for (void*& buffer : scanlineBuffers) {
    memory->DeAllocList(buffer);
    buffer = nullptr;
  }
  // For rows 100 the buffers are 200, 200, 1600 and 1600 bytes.
  const uint64_t sizes[4] = {uint64_t{rows} * 2, uint64_t{rows} * 2, uint64_t{rows} * 16, uint64_t{rows} * 16};
  for (int i = 0; i < 4; ++i) {
    scanlineBuffers[i] = sizes[i] <= kMaxBlockBytes ? memory->AllocList(static_cast<uint32_t>(sizes[i])) : nullptr;
    if (scanlineBuffers[i] == nullptr) {
      for (int k = 0; k < i; ++k) {
        memory->DeAllocList(scanlineBuffers[k]);
        scanlineBuffers[k] = nullptr;
      }
      return YDSP_NOMEMORY;
    }
  }
  return YDSP_OK;
}

// Without a memory module nothing is freed and both pointers are left as they are.
void Y2DSurface::ReleaseFontAndMask() {
  ClassYMemory* memory = coreData != nullptr ? coreData->memory : nullptr;
  if (memory == nullptr) return;
  memory->DeAllocList(glyphs);
  memory->DeAllocList(mask);
  glyphs = nullptr;
  mask = nullptr;
}

// Releases the texture handle, the owned memory, the native surface and the surface-list entry. It
// leaves state and lockCount alone; Free resets those.
void Y2DSurface::ReleaseAll() {
  ClassYDisplay* display = Display();
  if (coreData == nullptr) return;
  if (textureHandle != -1) {
    if (display != nullptr) display->ReleaseTextureHandle(textureHandle);
    textureHandle = -1;
  }
  ClassYMemory* memory = coreData->memory;
  if (memory != nullptr) {
    // A native surface's pixels belong to the platform.
    if (native == nullptr) memory->DeAllocList(pixels);
    memory->DeAllocList(charset);
    ReleaseFontAndMask();
    for (void*& buffer : scanlineBuffers) {
      memory->DeAllocList(buffer);
      buffer = nullptr;
    }
  }
  pixels = nullptr;
  charset = nullptr;
  ClassYMemory::DeAlloc(paletteIndexMap);
  ClassYMemory::DeAlloc(palette);
  paletteIndexMap = nullptr;
  palette = nullptr;
  if (native != nullptr) {
    ycDspDestroyNativeSurface(display != nullptr ? display->platformDisplay : nullptr, native);
    native = nullptr;
  }
  if (display != nullptr) display->HandleSurfList(this, false);
}

// Locks still held are dropped at once, with a single platform unlock whatever the count was.
void Y2DSurface::Free() {
  if (state == 0) return;
  if (lockCount != 0) {
    lockCount = 0;
    if (native != nullptr && Display() != nullptr) ycDspUnLockNativeSurface(Display()->platformDisplay, native);
  }
  ReleaseAll();
  lockCount = 0;
  state = 0;
}

// The steps follow the display's axis signs. Unswapped, 32-bit, pitch 64, xSign 1 and ySign -1
// give xStep 4 and yStep -256. The origin is the byte of the physical position that VirtualPos
// gives for virtual (0, 0), for example (0, 99) gives 99 * 256.
uint32_t Y2DSurface::GetInfo(Y2DSURFACEINFO* info) const {
  if (info == nullptr) return 0;
  const uint32_t bytes = bitsPerPixel / 8;
  info->width = GetWidth();
  info->height = GetHeight();
  info->realWidth = realWidth;
  info->realHeight = realHeight;
  info->videoType = videoType;
  info->bitsPerPixel = bitsPerPixel;
  info->pitch = pitch * bytes;
  ClassYDisplay* display = Display();
  const int32_t sx = display != nullptr ? display->xSign : 1;
  const int32_t sy = display != nullptr ? display->ySign : 1;
  const int32_t pitchBytes = static_cast<int32_t>(info->pitch);
  if (AxesSwapped()) {
    info->xStep = sy * pitchBytes;
    info->yStep = sx * static_cast<int32_t>(bytes);
  } else {
    info->xStep = sx * static_cast<int32_t>(bytes);
    info->yStep = sy * pitchBytes;
  }
  int32_t px = 0, py = 0;
  if (display != nullptr) display->VirtualPos(px, py, realWidth, realHeight);
  info->origin = static_cast<uint32_t>(px) * bytes + static_cast<uint32_t>(py) * info->pitch;
  return 1;
}

// Only the first lock of a native surface (state 2 or 3) locks the platform surface. The pitch is
// refreshed from its byte pitch, so 1024 bytes at 32 bits become 256 pixels. Nested locks reuse
// pixels.
uint8_t* Y2DSurface::LockPixels() {
  if ((state & 15) == 0 || (state & 15) == 4) return nullptr;
  if (lockCount == 0 && ((state & 15) == 2 || (state & 15) == 3)) {
    ClassYDisplay* display = Display();
    int32_t pitchBytes = 0;
    pixels = static_cast<uint8_t*>(
        ycDspLockNativeSurface(display != nullptr ? display->platformDisplay : nullptr, native, &pitchBytes));
    if (bitsPerPixel >= 8 && pitchBytes > 0) pitch = static_cast<uint32_t>(pitchBytes) / (bitsPerPixel / 8);
  }
  if (pixels == nullptr) return nullptr;
  ++lockCount;
  return pixels;
}

bool Y2DSurface::LockWith(Y2DSurface* other, uint8_t*& mine, uint8_t*& theirs) {
  mine = LockPixels();
  if (mine == nullptr) return false;
  theirs = other->LockPixels();
  if (theirs != nullptr) return true;
  Unlock();
  return false;
}

uint8_t* Y2DSurface::Lock(Y2DSURFACEINFO* info) {
  uint8_t* p = LockPixels();
  if (p != nullptr && info != nullptr) GetInfo(info);
  return p;
}

// An unbalanced Unlock is ignored; the platform surface is unlocked only when the count returns to
// zero.
void Y2DSurface::Unlock() {
  if (lockCount == 0) return;
  if (--lockCount == 0 && native != nullptr && Display() != nullptr)
    ycDspUnLockNativeSurface(Display()->platformDisplay, native);
}

uint32_t Y2DSurface::GetSysApiSurface() const { return native != nullptr ? ycDspNativeSurfaceType(native) : 0; }

uint32_t Y2DSurface::GetPixelRaw(int32_t x, int32_t y, const uint8_t* base) const {
  const uint8_t bytes = bitsPerPixel / 8;
  return YPix_Unpack(videoType, YPix_Load(base + ElementIndex(x, y, pitch) * bytes, bytes));
}

// The bounds are checked on the physical size before anything is locked.
uint32_t Y2DSurface::GetPixelV(int32_t x, int32_t y) {
  if (x < 0 || y < 0 || static_cast<uint32_t>(x) >= realWidth || static_cast<uint32_t>(y) >= realHeight) return 0;
  uint8_t* base = LockPixels();
  if (base == nullptr) return 0;
  uint32_t colour = GetPixelRaw(x, y, base);
  Unlock();
  return colour;
}

// VirtualPos rewrites x and y to physical in place; without a display they are taken as physical.
uint32_t Y2DSurface::GetPixel(int32_t x, int32_t y) {
  if (ClassYDisplay* display = Display()) display->VirtualPos(x, y, realWidth, realHeight);
  return GetPixelV(x, y);
}

// Nothing is drawn when YEffect_Resolve refuses. With effect flags, each channel is blended with
// the destination. Opacity 128 with destination 200 and colour 100 gives 100 + 50 = 150. Add
// saturates, so 200 + 100 gives 255. Any other flag subtracts, clamped at 0.
void Y2DSurface::PutPixelRaw(int32_t x, int32_t y, uint32_t colour, int32_t flags, uint32_t property,
                             uint8_t* base) {
  YEffect fx;
  if (!YEffect_Resolve(colour, static_cast<uint32_t>(flags), property, videoType, &fx)) return;
  uint32_t c = fx.colour;
  if (fx.flags != 0) {
    const uint32_t d = GetPixelRaw(x, y, base);
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      uint32_t dc = Channel(d, shift), cc = Channel(c, shift), v;
      if (fx.flags & YFX_OPACITY)
        v = ((dc * (256 - fx.opacity)) >> 8) + ((cc * fx.opacity) >> 8);
      else if (fx.flags & YFX_ADD)
        v = dc + cc > 255 ? 255 : dc + cc;
      else
        v = cc > dc ? 0 : dc - cc;
      out |= (v & 0xFF) << shift;
    }
    c = out;
  }
  const uint8_t bytes = bitsPerPixel / 8;
  YPix_Store(base + ElementIndex(x, y, pitch) * bytes, bytes, YPix_Pack(videoType, c));
}

// The key is kept packed, so this returns what the stored layout holds, which need not be the
// exact colour given to SetColorKey.
uint32_t Y2DSurface::GetColorKey() const { return YPix_Unpack(videoType, colorKey); }

void Y2DSurface::SetColorKey(uint32_t colour) {
  colorKey = YPix_Pack(videoType, colour);
  if (native != nullptr && Display() != nullptr) ycDspNativeSetColorkey(Display()->platformDisplay, native, colorKey);
}

// Uses a virtual position; outside the surface GetPixel gives 0, so the key becomes 0.
void Y2DSurface::AutoSetColorKey(int32_t x, int32_t y) { SetColorKey(GetPixel(x, y)); }

void Y2DSurface::GetClipper(tagRECT* out) const {
  if (out != nullptr && coreData != nullptr) ClipToVirtual(out);
}

// Ignored on a surface never created; Init sets the clip to the whole surface on every create
// anyway.
void Y2DSurface::SetClipper(const tagRECT* rect) {
  if (state != 0) ClipFromVirtual(rect);
}
