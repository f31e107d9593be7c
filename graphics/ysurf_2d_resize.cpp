// Resizing in place: the content is copied into a temporary surface of the
// same class and format, the surface is created anew at the new size, and
// every new pixel is taken from the copy, by nearest pixel or, when no side
// grows, by an exact box average in 24.8 fixed point. Both surface classes
// share the walk; they differ only in how a pixel is read and written.
#include <cstddef>

#include "foundation/records/yarvrecords.h"
#include "foundation/ymod_memory.h"
#include "graphics/ymod_dsp.h"
#include "graphics/ysurf_2d.h"
#include "graphics/ysurf_2drgba.h"
#include "graphics/ysurf_2drgba_detail.h"

namespace {

// How each class makes its copy and moves pixels. Values in the box filter
// are 0xAABBGGRR (alpha 0 on a drawing surface; an index on 8 bits).
struct PlainPixels {
  static uint32_t CopyFlags(const Y2DSurface& s) { return (static_cast<uint32_t>(s.videoType) << 8) + 1; }
  static uint32_t CreateFlags(const Y2DSurface& s) { return s.state & 15u; }
  static uint8_t Type(const Y2DSurface& s) { return s.videoType; }
  static bool Copy(Y2DSurface& from, Y2DSurface& to) { return to.BltFast(0, 0, &from, nullptr, 0, 0) == 0; }
  // Virtual positions; outside the surface reads 0, outside the clip
  // rectangle writes nothing.
  static uint32_t Read(Y2DSurface& s, int32_t x, int32_t y) { return s.GetPixel(x, y); }
  static void Write(Y2DSurface& s, int32_t x, int32_t y, uint32_t v) { s.PutPixel(x, y, v & 0xFFFFFF, 0, 0); }
  // Nearest pixel moves the stored value, which GetPixel and PutPixel carry
  // exactly.
  static uint32_t ReadStored(Y2DSurface& s, int32_t x, int32_t y) { return Read(s, x, y); }
  static void WriteStored(Y2DSurface& s, int32_t x, int32_t y, uint32_t v) { Write(s, x, y, v); }
};

struct AlphaPixels {
  static uint32_t CopyFlags(const Y2DSurfaceRGBA& s) {
    return (static_cast<uint32_t>(s.targetType) << 8) + (s.state & Y2DSurfaceRGBA::PREMULTIPLIED) + 1;
  }
  static uint32_t CreateFlags(const Y2DSurfaceRGBA& s) { return (s.state & 15u) + (s.state & Y2DSurfaceRGBA::PREMULTIPLIED); }
  static uint8_t Type(const Y2DSurfaceRGBA& s) { return s.targetType; }
  static bool Copy(Y2DSurfaceRGBA& from, Y2DSurfaceRGBA& to) {
    uint32_t* source = from.Lock(nullptr);
    uint32_t* destination = to.Lock(nullptr);
    if (source != nullptr && destination != nullptr)
      ClassYMemory::Copy(destination, source, static_cast<int32_t>(size_t{to.pitch} * to.realHeight * 4), false);
    if (source != nullptr) from.Unlock();
    if (destination != nullptr) to.Unlock();
    return source != nullptr && destination != nullptr;
  }
  // Straight colour and alpha, premultiplied again on the way in.
  static uint32_t Read(Y2DSurfaceRGBA& s, int32_t x, int32_t y) {
    uint32_t colour;
    uint8_t alpha;
    s.GetPixel(x, y, colour, alpha);
    return colour | static_cast<uint32_t>(alpha) << 24;
  }
  static void Write(Y2DSurfaceRGBA& s, int32_t x, int32_t y, uint32_t v) {
    const YRgbaStored stored = YRgba_Store(s.IsPremultiplied(), v & 0xFFFFFF, static_cast<uint8_t>(v >> 24));
    s.PutPixel(x, y, stored.colour, stored.alpha);
  }
  // The stored word itself: a premultiplied pixel taken through its straight
  // form and back would lose a step of colour on every resize.
  static uint32_t ReadStored(Y2DSurfaceRGBA& s, int32_t x, int32_t y) {
    if (ClassYDisplay* display = s.coreData->display) display->VirtualPos(x, y, s.realWidth, s.realHeight);
    if (x < 0 || y < 0 || static_cast<uint32_t>(x) >= s.realWidth || static_cast<uint32_t>(y) >= s.realHeight ||
        s.pixels == nullptr)
      return s.IsPremultiplied() ? 0xFF000000u : 0;
    return s.pixels[static_cast<size_t>(y) * s.pitch + static_cast<size_t>(x)];
  }
  static void WriteStored(Y2DSurfaceRGBA& s, int32_t x, int32_t y, uint32_t v) {
    // The colour bits are already packed: PutPixel would pack them again.
    if (ClassYDisplay* display = s.coreData->display) display->VirtualPos(x, y, s.realWidth, s.realHeight);
    if (x < s.clip.left || y < s.clip.top || x >= s.clip.right || y >= s.clip.bottom || s.pixels == nullptr) return;
    s.pixels[static_cast<size_t>(y) * s.pitch + static_cast<size_t>(x)] = v;
  }
};

// One band of a box side in 24.8: from cursor c towards the end e, the
// weight of the source pixel c >> 8 and where the next band starts.
void Band(uint64_t c, uint64_t e, uint64_t& weight, uint64_t& next) {
  if (c + 255 < e) {
    weight = 256 - (c & 255);
    next = (c & ~uint64_t{255}) + 256;
  } else {
    weight = e - c;
    next = e;
  }
}

// Source positions of the destination's pixel edges, in 24.8.
uint64_t* EdgeTable(uint32_t count, uint32_t source) {
  const uint64_t bytes = (uint64_t{count} + 1) * sizeof(uint64_t);
  auto* table = bytes <= 0x7FFFFF00u ? static_cast<uint64_t*>(ClassYMemory::Alloc(static_cast<uint32_t>(bytes))) : nullptr;
  if (table == nullptr) return nullptr;
  for (uint32_t i = 0; i < count; ++i) table[i] = uint64_t{i} * source * 256 / count;
  table[count] = uint64_t{source} * 256;
  return table;
}

template <class Pixels, class Surface>
void BoxFilter(Surface& self, Surface& copy, uint32_t width, uint32_t height, uint32_t W, uint32_t H) {
  uint64_t* xs = EdgeTable(width, W);
  uint64_t* ys = EdgeTable(height, H);
  if (xs != nullptr && ys != nullptr) {
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) {
        const uint64_t boxWidth = xs[x + 1] - xs[x], boxHeight = ys[y + 1] - ys[y];
        uint64_t total[4] = {};
        uint64_t rowWeight, nextRow;
        for (uint64_t c = ys[y]; c < ys[y + 1]; c = nextRow) {
          Band(c, ys[y + 1], rowWeight, nextRow);
          uint64_t sum[4] = {};
          uint64_t columnWeight, nextColumn;
          for (uint64_t cx = xs[x]; cx < xs[x + 1]; cx = nextColumn) {
            Band(cx, xs[x + 1], columnWeight, nextColumn);
            const uint32_t v = Pixels::Read(copy, static_cast<int32_t>(cx >> 8), static_cast<int32_t>(c >> 8));
            for (int k = 0; k < 4; ++k) sum[k] += ((v >> (8 * k)) & 0xFF) * columnWeight;
          }
          for (int k = 0; k < 4; ++k) total[k] += sum[k] / boxWidth * rowWeight;
        }
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>(total[k] / boxHeight) << (8 * k);
        Pixels::Write(self, static_cast<int32_t>(x), static_cast<int32_t>(y), v);
      }
  }
  ClassYMemory::DeAlloc(xs);
  ClassYMemory::DeAlloc(ys);
}

template <class Pixels, class Surface>
void Scale(Surface& self, uint32_t width, uint32_t height, bool filter) {
  // A surface that was never created has no size to scale from.
  if (self.coreData == nullptr || (self.state & 15) == 0 || (self.state & 15) == 4) return;
  const uint32_t W = self.GetWidth(), H = self.GetHeight();
  if (W == 0 || H == 0) return;
  uint64_t w = width, h = height;
  if (h == 0 && w != 0) h = uint64_t{H} * w / W;
  if (w == 0 && h != 0) w = uint64_t{W} * h / H;
  if (w == W && h == H) return;
  // A zero side (asked, or left by the aspect) cannot be created; checked
  // here before the copy is made rather than by a Create that fails later.
  if (w == 0 || h == 0 || w > 0xFFFFFFFFu || h > 0xFFFFFFFFu) return;
  width = static_cast<uint32_t>(w);
  height = static_cast<uint32_t>(h);
  if (width > W || height > H) filter = false;

  const uint8_t type = Pixels::Type(self);
  Surface copy;
  copy.LinkYCD(self.coreData);
  if (copy.Create(W, H, type, Pixels::CopyFlags(self)) != 0 || !Pixels::Copy(self, copy) ||
      self.Create(width, height, type, Pixels::CreateFlags(self)) != 0) {
    copy.Free();
    return;
  }
  if (filter) {
    BoxFilter<Pixels>(self, copy, width, height, W, H);
  } else {
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x)
        Pixels::WriteStored(self, static_cast<int32_t>(x), static_cast<int32_t>(y),
                            Pixels::ReadStored(copy, static_cast<int32_t>(uint64_t{x} * W / width),
                                               static_cast<int32_t>(uint64_t{y} * H / height)));
  }
  copy.Free();
}

}  // namespace

void Y2DSurface::Resize(uint32_t width, uint32_t height, bool filter) { Scale<PlainPixels>(*this, width, height, filter); }

void Y2DSurfaceRGBA::Resize(uint32_t width, uint32_t height, bool filter) {
  Scale<AlphaPixels>(*this, width, height, filter);
}
