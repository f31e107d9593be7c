// Ground-plane span kernels: rows (or physical columns) of texels sampled
// along the walks that Y2DSurface::Landscape works out.
#include <algorithm>
#include <cstddef>

#include "graphics/render/yxland.h"
#include "graphics/render/yxspan_impl.h"

using namespace yxspan_detail;

namespace {

struct Ground {
  tagRECT rect;  // already cut to the destination
  uint8_t* dst;
  uint32_t dstPitch;
  const int32_t* records;
};

struct Texture {
  const uint8_t* pixels;
  uint32_t width;
  uint32_t height;
  uint32_t pitch;
  unsigned shift;  // log2 of the side when masks address it, else 0
};

// The floor modulo of a texel coordinate: the texture repeats to the left
// and above as it does to the right and below.
inline uint32_t Tile(int32_t texel, uint32_t side) {
  const int32_t r = texel % static_cast<int32_t>(side);
  return static_cast<uint32_t>(r < 0 ? r + static_cast<int32_t>(side) : r);
}

struct ModuloTexel {
  size_t operator()(const Texture& t, uint32_t x, uint32_t y) const {
    return size_t{Tile(static_cast<int32_t>(y) >> 12, t.height)} * t.pitch + Tile(static_cast<int32_t>(x) >> 12, t.width);
  }
};

// A power-of-two side equal to the pitch: the masks give the floor modulo.
struct MaskedTexel {
  size_t operator()(const Texture& t, uint32_t x, uint32_t y) const {
    const uint32_t m = t.width - 1;
    return size_t{(y >> 12) & m} << t.shift | ((x >> 12) & m);
  }
};

// One walk: count pixels from dst, spaced by dstStep pixels, sampling the
// texture from the record after `skip` steps (pixels cut off before the
// destination's edge).
template <class Px, class Texel>
void Run(uint8_t* dst, size_t dstStep, size_t count, const int32_t* record, uint32_t skip, const Texture& t) {
  // Positions wrap at 32 bits: unsigned arithmetic keeps that defined.
  const uint32_t dx = static_cast<uint32_t>(record[2]), dy = static_cast<uint32_t>(record[3]);
  uint32_t x = static_cast<uint32_t>(record[0]) + skip * dx;
  uint32_t y = static_cast<uint32_t>(record[1]) + skip * dy;
  const Texel texel;
  for (size_t i = 0; i < count; ++i, x += dx, y += dy) Px::Put(dst, i * dstStep, Px::Get(t.pixels, texel(t, x, y)));
}

template <bool Side, class Px, class Texel>
void Walk(const Ground& g, const Texture& t, const tagRECT& asked) {
  const tagRECT& r = g.rect;
  if (!Side) {
    // Along each row: the record of the row, the walk from the left.
    for (int32_t row = r.top; row < r.bottom; ++row)
      Run<Px, Texel>(g.dst + (size_t(row) * g.dstPitch + size_t(r.left)) * Px::kBytes, 1, size_t(r.right - r.left),
                     g.records + 4 * size_t(row), uint32_t(int64_t{r.left} - asked.left), t);
  } else {
    // Down each physical column: the record of the column, the walk from the top.
    for (int32_t column = r.left; column < r.right; ++column)
      Run<Px, Texel>(g.dst + (size_t(r.top) * g.dstPitch + size_t(column)) * Px::kBytes, g.dstPitch,
                     size_t(r.bottom - r.top), g.records + 4 * size_t(column), uint32_t(int64_t{r.top} - asked.top), t);
  }
}

using Kernel = void (*)(const Ground&, const Texture&, const tagRECT&);

template <bool Side, int Bits>
void Draw(const Ground& g, const Texture& t, const tagRECT& asked) {
  using Px = Storage<Bits>;
  if (!Aligned<Px>(g.dst) || !Aligned<Px>(t.pixels)) return;
  if (t.shift != 0)
    Walk<Side, Px, MaskedTexel>(g, t, asked);
  else
    Walk<Side, Px, ModuloTexel>(g, t, asked);
}

constexpr Kernel kNormal[] = {Draw<false, 8>, Draw<false, 16>, Draw<false, 24>, Draw<false, 32>};
constexpr Kernel kSide[] = {Draw<true, 8>, Draw<true, 16>, Draw<true, 24>, Draw<true, 32>};

// The checks every call makes before touching a pixel; the rectangle is cut
// to the destination, the walks skipping what was cut off on the left or top.
void Land(const Kernel (&table)[4], const tagRECT* rect, uint8_t* dst, const uint8_t* tex, uint32_t dstPitch,
          uint32_t dstHeight, uint32_t texPitch, uint32_t texHeight, const int32_t* records, uint8_t bitsPerPixel,
          uint32_t texWidth, bool square) {
  const int slot = DepthSlot(bitsPerPixel);
  if (slot < 0 || rect == nullptr || dst == nullptr || tex == nullptr || records == nullptr) return;
  if (texWidth == 0 || texHeight == 0 || texWidth > texPitch || texWidth > kMaxSide || texHeight > kMaxSide) return;
  Ground g{*rect, dst, dstPitch, records};
  g.rect.left = std::max(g.rect.left, 0);
  g.rect.top = std::max(g.rect.top, 0);
  g.rect.right = static_cast<int32_t>(std::min<int64_t>(g.rect.right, dstPitch));
  g.rect.bottom = static_cast<int32_t>(std::min<int64_t>(g.rect.bottom, dstHeight));
  if (g.rect.left >= g.rect.right || g.rect.top >= g.rect.bottom) return;
  const bool masked = square && texWidth == texHeight && texPitch == texWidth && (texWidth & (texWidth - 1)) == 0;
  const Texture t{tex, texWidth, texHeight, texPitch, masked ? unsigned(__builtin_ctz(texWidth)) : 0u};
  table[slot](g, t, *rect);
}

}  // namespace

void YxLndNormalPlus(const tagRECT* rect, uint8_t* dst, const uint8_t* tex, uint32_t dstPitch, uint32_t dstHeight,
                     uint32_t texPitch, uint32_t texHeight, const int32_t* records, uint8_t bitsPerPixel,
                     uint32_t texWidth) {
  Land(kNormal, rect, dst, tex, dstPitch, dstHeight, texPitch, texHeight, records, bitsPerPixel, texWidth, true);
}

void YxLndSidePlus(const tagRECT* rect, uint8_t* dst, const uint8_t* tex, uint32_t dstPitch, uint32_t dstHeight,
                   uint32_t texPitch, uint32_t texHeight, const int32_t* records, uint8_t bitsPerPixel,
                   uint32_t texWidth) {
  Land(kSide, rect, dst, tex, dstPitch, dstHeight, texPitch, texHeight, records, bitsPerPixel, texWidth, true);
}

void YxLndNormal(const tagRECT* rect, uint8_t* dst, const uint8_t* tex, uint32_t dstPitch, uint32_t dstHeight,
                 uint32_t texPitch, uint32_t texHeight, const int32_t* records, uint8_t bitsPerPixel,
                 uint32_t texWidth) {
  if (FastSquare(texWidth, texHeight))
    YxLndNormalPlus(rect, dst, tex, dstPitch, dstHeight, texPitch, texHeight, records, bitsPerPixel, texWidth);
  else
    Land(kNormal, rect, dst, tex, dstPitch, dstHeight, texPitch, texHeight, records, bitsPerPixel, texWidth, false);
}

void YxLndSide(const tagRECT* rect, uint8_t* dst, const uint8_t* tex, uint32_t dstPitch, uint32_t dstHeight,
               uint32_t texPitch, uint32_t texHeight, const int32_t* records, uint8_t bitsPerPixel,
               uint32_t texWidth) {
  if (FastSquare(texWidth, texHeight))
    YxLndSidePlus(rect, dst, tex, dstPitch, dstHeight, texPitch, texHeight, records, bitsPerPixel, texWidth);
  else
    Land(kSide, rect, dst, tex, dstPitch, dstHeight, texPitch, texHeight, records, bitsPerPixel, texWidth, false);
}
