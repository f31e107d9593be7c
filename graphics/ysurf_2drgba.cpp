// Y2DSurfaceRGBA core: creation and release, locking, the clip rectangle,
// single pixels, colour replacement and the collision mask.
#include "graphics/ysurf_2drgba.h"

#include <cstddef>

#include "foundation/records/yarvrecords.h"
#include "foundation/ymod_memory.h"
#include "graphics/ymod_dsp.h"
#include "graphics/ysurf_2drgba_detail.h"

namespace {

// The largest block a surface asks of the memory module; sizes come from
// image files, so they are worked out in 64 bits and refused above this.
constexpr uint64_t kMaxBlockBytes = 0x7FFFFF00u;

bool HasPixels(uint8_t state, const uint32_t* pixels) {
  return (state & 15) != 0 && (state & 15) != 4 && pixels != nullptr;
}

}  // namespace

Y2DSurfaceRGBA::Y2DSurfaceRGBA() : pixels(nullptr), lockCount(0), targetType(0) {}

Y2DSurfaceRGBA::~Y2DSurfaceRGBA() {
  Free();
  // A Create that failed before the surface existed may have left its palette.
  ClassYMemory::DeAlloc(palette);
  palette = nullptr;
}

uint32_t Y2DSurfaceRGBA::Create(uint32_t width, uint32_t height, uint8_t type, uint32_t flags) {
  ClassYDisplay* display = Display();
  if (display == nullptr || coreData->memory == nullptr || width == 0 || height == 0) return YDSP_BADARGUMENT;
  const uint32_t f = (flags & ~15u) | 1;  // always system memory
  const uint8_t wanted = (flags >> 8) & 0xFF ? static_cast<uint8_t>((flags >> 8) & 0xFF) : type;
  if (YPix_BytesPerPixel(wanted) == 0) return YDSP_FAILED;

  if (IsCreated()) {
    // Same flags, size and target type: only clear. The type is compared
    // too, so that a re-create for another destination really changes it.
    if ((state & 15) != 4 && f == createFlags && width == GetWidth() && height == GetHeight() &&
        wanted == targetType) {
      Clear(0);
      return YDSP_OK;
    }
    Free();
  }
  createFlags = f;
  if (palette == nullptr) {
    palette = static_cast<uint32_t*>(ClassYMemory::Alloc(256 * sizeof(uint32_t)));
    if (palette == nullptr) return YDSP_NOMEMORY;
  }
  const bool swapped = display->axesSwapped != 0;
  const uint64_t newRealWidth = swapped ? height : width;
  const uint64_t newRealHeight = swapped ? width : height;
  const uint64_t newPitch = (newRealWidth + 3) & ~static_cast<uint64_t>(3);
  const uint64_t blockBytes = newPitch * newRealHeight * 4;
  if (blockBytes > kMaxBlockBytes) return YDSP_NOMEMORY;
  pixels = static_cast<uint32_t*>(coreData->memory->AllocList(static_cast<uint32_t>(blockBytes)));
  if (pixels == nullptr) return YDSP_NOMEMORY;

  targetType = wanted;
  videoType = wanted;
  bitsPerPixel = 32;
  realWidth = static_cast<uint32_t>(newRealWidth);
  realHeight = static_cast<uint32_t>(newRealHeight);
  pitch = static_cast<uint32_t>(newPitch);
  // The state is set before anything can fail, so that Free releases the
  // pixels of a creation that stops half-way.
  state = static_cast<uint8_t>(f);
  Clear(0);
  if (Init() != 0 || display->HandleSurfList(this, true) == 0) {
    Free();
    return YDSP_NOMEMORY;
  }
  return YDSP_OK;
}

uint32_t Y2DSurfaceRGBA::Init() {
  SetRect(&clip, 0, 0, static_cast<int32_t>(realWidth), static_cast<int32_t>(realHeight));
  return 0;
}

void Y2DSurfaceRGBA::Free() {
  if (state == 0) return;
  lockCount = 0;
  if (coreData != nullptr) {
    ClassYDisplay* display = Display();
    if (textureHandle != -1) {
      if (display != nullptr) display->ReleaseTextureHandle(textureHandle);
      textureHandle = -1;
    }
    if (ClassYMemory* memory = coreData->memory) {
      memory->DeAllocList(pixels);
      memory->DeAllocList(mask);
    }
    if (display != nullptr) display->HandleSurfList(this, false);
  }
  ClassYMemory::DeAlloc(palette);
  pixels = nullptr;
  mask = nullptr;
  palette = nullptr;
  state = 0;
}

uint32_t* Y2DSurfaceRGBA::Lock(Y2DSURFACEINFO* info) {
  if (!HasPixels(state, pixels)) return nullptr;
  if (info != nullptr) GetInfo(info);
  ++lockCount;
  return pixels;
}

void Y2DSurfaceRGBA::Unlock() {
  if (lockCount != 0) --lockCount;
}

uint32_t Y2DSurfaceRGBA::GetInfo(Y2DSURFACEINFO* info) const {
  if (info == nullptr) return 0;
  info->width = GetWidth();
  info->height = GetHeight();
  info->realWidth = realWidth;
  info->realHeight = realHeight;
  info->videoType = targetType;
  info->bitsPerPixel = 32;
  info->pitch = pitch * 4;
  ClassYDisplay* display = Display();
  const int32_t sx = display != nullptr ? display->xSign : 1;
  const int32_t sy = display != nullptr ? display->ySign : 1;
  const int32_t pitchBytes = static_cast<int32_t>(info->pitch);
  if (AxesSwapped()) {
    info->xStep = sy * pitchBytes;
    info->yStep = sx * 4;
  } else {
    info->xStep = sx * 4;
    info->yStep = sy * pitchBytes;
  }
  int32_t px = 0, py = 0;
  if (display != nullptr) display->VirtualPos(px, py, realWidth, realHeight);
  info->origin = static_cast<uint32_t>(py) * info->pitch + static_cast<uint32_t>(px) * 4;
  return 1;
}

void Y2DSurfaceRGBA::GetClipper(tagRECT* out) const {
  if (out != nullptr) ClipToVirtual(out);
}

// The caller's rectangle is left as it was: it is in virtual coordinates,
// and handing it back mapped would make a second call with it clip wrongly.
void Y2DSurfaceRGBA::SetClipper(const tagRECT* rect) { ClipFromVirtual(rect); }

void Y2DSurfaceRGBA::Clear(uint32_t) {
  if (Lock(nullptr) == nullptr) return;
  // Transparent black in both forms: alpha 0, or 255 - alpha = 255.
  ClassYMemory::Set(pixels, IsPremultiplied() ? 0xFF : 0x00, static_cast<int32_t>(size_t{pitch} * realHeight * 4));
  if (coreData != nullptr && coreData->memory != nullptr) coreData->memory->DeAllocList(mask);
  mask = nullptr;
  Unlock();
}

void Y2DSurfaceRGBA::GetPixelV(int32_t x, int32_t y, uint32_t& colour, uint8_t& alpha) {
  colour = 0;
  alpha = 0;
  if (x < clip.left || y < clip.top || x >= clip.right || y >= clip.bottom) return;
  if (Lock(nullptr) == nullptr) return;
  const uint32_t w = pixels[static_cast<size_t>(y) * pitch + static_cast<size_t>(x)];
  Unlock();
  colour = YRgba_Unpack(targetType, w & 0xFFFFFF);
  alpha = static_cast<uint8_t>(w >> 24);
  if (!IsPremultiplied()) return;
  alpha = static_cast<uint8_t>(255 - alpha);
  if (alpha == 0) {
    colour = 0;
    return;
  }
  // Undo the multiply by alpha / 256. A channel that the stored alpha could
  // not have produced saturates instead of wrapping to a dark value.
  uint32_t straight = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t c = ((colour >> shift) & 0xFF) * 256 / (alpha + 1u);
    straight |= (c > 255 ? 255 : c) << shift;
  }
  colour = straight;
}

void Y2DSurfaceRGBA::GetPixel(int32_t x, int32_t y, uint32_t& colour, uint8_t& alpha) {
  if (ClassYDisplay* display = Display()) display->VirtualPos(x, y, realWidth, realHeight);
  GetPixelV(x, y, colour, alpha);
}

void Y2DSurfaceRGBA::PutPixel(int32_t x, int32_t y, uint32_t colour, uint8_t alpha) {
  if (ClassYDisplay* display = Display()) display->VirtualPos(x, y, realWidth, realHeight);
  if (x < clip.left || y < clip.top || x >= clip.right || y >= clip.bottom) return;
  if (Lock(nullptr) == nullptr) return;
  pixels[static_cast<size_t>(y) * pitch + static_cast<size_t>(x)] =
      YRgba_Pack(targetType, colour) | static_cast<uint32_t>(alpha) << 24;
  Unlock();
}

uint32_t Y2DSurfaceRGBA::ReplaceColor(uint32_t colour, uint32_t match, bool invert) {
  // A premultiplied colour depends on each pixel's alpha: no one value matches.
  if (IsPremultiplied()) return 0;
  const uint32_t to = YRgba_Pack(targetType, colour), from = YRgba_Pack(targetType, match);
  if (Lock(nullptr) == nullptr) return 0;
  for (int32_t y = clip.top; y < clip.bottom; ++y) {
    uint32_t* row = pixels + static_cast<size_t>(y) * pitch;
    for (int32_t x = clip.left; x < clip.right; ++x)
      if (((row[x] & 0xFFFFFF) == from) != invert) row[x] = to | (row[x] & 0xFF000000u);
  }
  Unlock();
  return 1;
}

void Y2DSurfaceRGBA::BuildTableMask(uint8_t threshold) {
  ClassYMemory* memory = coreData != nullptr ? coreData->memory : nullptr;
  if (memory == nullptr || Lock(nullptr) == nullptr) return;
  memory->DeAllocList(mask);
  mask = nullptr;
  const uint64_t words = (uint64_t{realWidth} + 31) / 32;
  const uint64_t bytes = words * realHeight * 4;
  auto* table = bytes <= kMaxBlockBytes ? static_cast<uint32_t*>(memory->AllocList(static_cast<uint32_t>(bytes)))
                                        : nullptr;
  if (table != nullptr) {
    const bool premultiplied = IsPremultiplied();
    for (uint32_t y = 0; y < realHeight; ++y) {
      const bool rowInClip = static_cast<int32_t>(y) >= clip.top && static_cast<int32_t>(y) < clip.bottom;
      const uint32_t* row = pixels + static_cast<size_t>(y) * pitch;
      for (uint64_t w = 0; w < words; ++w) {
        uint32_t bits = 0;
        for (uint32_t b = 0; b < 32; ++b) {
          const int64_t x = static_cast<int64_t>(w * 32 + b);
          // Padding past the image and pixels outside the clip rectangle
          // read as alpha 0; a premultiplied pixel is tested on its true alpha.
          uint32_t alpha = 0;
          if (rowInClip && x >= clip.left && x < clip.right) {
            alpha = row[x] >> 24;
            if (premultiplied) alpha = 255 - alpha;
          }
          if (alpha >= threshold) bits |= 0x80000000u >> b;
        }
        table[y * words + w] = bits;
      }
    }
    mask = reinterpret_cast<uint8_t*>(table);
  }
  Unlock();
}
