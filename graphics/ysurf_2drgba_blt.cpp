// Blitting RGBA surfaces onto Y2DSurface: the BltFast overload and its four
// span kernels. A source packed for the destination's video type is blended
// by the kernels at the destination's own alpha precision, two channel groups
// per multiply; any other source goes pixel by pixel through PutPixelRaw with
// its alpha as opacity.
#include <cstddef>
#include <cstring>

#include "foundation/records/yarvrecords.h"
#include "graphics/yeffect.h"
#include "graphics/ymod_dsp.h"
#include "graphics/ypixelformat.h"
#include "graphics/ysurf_2d.h"
#include "graphics/ysurf_2d_blt_detail.h"
#include "graphics/ysurf_2drgba.h"
#include "graphics/ysurf_2drgba_detail.h"

namespace {

// A destination layout as the kernels see it: the alpha precision N (that of
// the green channel), the two groups of channels that one multiply blends
// without their products meeting, and the mask that halves every channel.
template <uint8_t Type>
struct RgbaDestination {
  static constexpr YPixLayout layout = YPix_Layout(Type);
  static constexpr uint8_t bytes = layout.bytes;
  static constexpr unsigned N = layout.greenBits;
  static constexpr uint32_t opaque = (1u << N) - 1;
  static constexpr uint32_t groupA = YPixTraits<Type>::redBlue;
  static constexpr uint32_t groupB = YPixTraits<Type>::green;
  static constexpr uint32_t colourBits = bytes == 2 ? 0xFFFF : 0xFFFFFF;
  static constexpr uint32_t half = YPix_ShiftMask(Type, 1);

  // Every channel times a / 2^N.
  static uint32_t Scale(uint32_t c, uint32_t a) {
    return ((((c & groupA) * a) >> N) & groupA) | ((((c & groupB) * a) >> N) & groupB);
  }
  // c over d with an alpha a of N bits.
  static uint32_t Mix(uint32_t d, uint32_t c, uint32_t a) {
    const uint32_t rest = (1u << N) - a;
    return ((((d & groupA) * rest + (c & groupA) * a) >> N) & groupA) |
           ((((d & groupB) * rest + (c & groupB) * a) >> N) & groupB);
  }
  // A channel field's value, and the field's largest one.
  static constexpr uint32_t Field(uint32_t c, uint8_t shift, uint8_t fieldBits) {
    return (c >> shift) & ((1u << fieldBits) - 1);
  }
  // Colorize: the effect colour's channels scaled by the largest channel of
  // c, all at the precision of red (green's sixth bit dropped).
  static uint32_t Colorize(uint32_t c, uint32_t e) {
    const uint8_t M = layout.redBits;
    const uint32_t r = Field(c, layout.redShift, M), b = Field(c, layout.blueShift, layout.blueBits);
    const uint32_t g = Field(c, layout.greenShift, layout.greenBits) >> (layout.greenBits - M);
    uint32_t m = r > g ? r : g;
    if (b > m) m = b;
    return ((Field(e, layout.redShift, layout.redBits) * m) >> M) << layout.redShift |
           ((Field(e, layout.greenShift, layout.greenBits) * m) >> M) << layout.greenShift |
           ((Field(e, layout.blueShift, layout.blueBits) * m) >> M) << layout.blueShift;
  }
  // A premultiplied colour back to straight with an alpha a of N bits (a
  // nonzero); each channel saturates within its field.
  static uint32_t Straighten(uint32_t c, uint32_t a) {
    uint32_t out = 0;
    const uint8_t shifts[3] = {layout.redShift, layout.greenShift, layout.blueShift};
    const uint8_t widths[3] = {layout.redBits, layout.greenBits, layout.blueBits};
    for (int k = 0; k < 3; ++k) {
      const uint32_t top = (1u << widths[k]) - 1;
      const uint32_t v = (Field(c, shifts[k], widths[k]) << N) / (a + 1);
      out |= (v > top ? top : v) << shifts[k];
    }
    return out;
  }
};

enum class Route { kStraight, kPlus, kGeneric, kGenericPlus };

struct Effects {
  uint32_t flags;
  uint32_t opacity;
  uint32_t colour;  // in the destination's layout
};

// One source word onto one destination pixel.
template <uint8_t Type, Route R>
inline void Blend(uint8_t* at, uint32_t w, const Effects& fx) {
  constexpr bool plus = R == Route::kPlus || R == Route::kGenericPlus;
  const uint32_t top = w >> 24;
  if constexpr (Type == YVT_INDEX8) {
    // Palette indices do not blend: any visible pixel is copied.
    if (plus ? top != 255 : top != 0) *at = static_cast<uint8_t>(w);
  } else {
    using D = RgbaDestination<Type>;
    const uint32_t a8 = w >> (32 - D::N);  // the top byte at the format's precision
    if constexpr (R == Route::kStraight) {
      if (top == 0) return;
      YPix_Store(at, D::bytes, top == 255 ? w & D::colourBits : D::Mix(YPix_Load(at, D::bytes), w, a8));
    } else if constexpr (R == Route::kPlus) {
      if (top == 255) return;
      if (top == 0) {
        YPix_Store(at, D::bytes, w & D::colourBits);
        return;
      }
      // The destination keeps (255 - alpha + 1) / 256 of itself, as in the
      // straight blend, so that a premultiplied twin draws within one step.
      YPix_Store(at, D::bytes, (w & D::colourBits) + D::Scale(YPix_Load(at, D::bytes), a8 + 1));
    } else {
      uint32_t c = w & 0xFFFFFF;
      uint32_t a = a8;
      if constexpr (R == Route::kGenericPlus) {
        a = D::opaque - a8;
        if (a != 0) c = D::Straighten(c, a);
      }
      if (fx.flags & YFX_OPACITY) a = ((a * fx.opacity) >> 8) & 0xFF;
      if (a == 0) return;
      switch (fx.flags & YFX_COLORIZE) {
        case YFX_COLORIZE: c = D::Colorize(c, fx.colour); break;
        case YFX_FILL: c = fx.colour; break;
        case YFX_TINT: c = ((c >> 1) & D::half) + fx.colour; break;
        default: break;
      }
      const uint32_t d = YPix_Load(at, D::bytes);
      uint32_t out;
      if (fx.flags & YFX_ADD)
        out = YPix_AddSaturate(Type, d, D::Scale(c, a));
      else if (fx.flags & YFX_SUBTRACT)
        out = YPix_SubtractClamp(Type, d, D::Scale(c, a));
      else
        out = a < D::opaque ? D::Mix(d, c, a) : c;
      YPix_Store(at, D::bytes, out & D::colourBits);
    }
  }
}

template <uint8_t Type, Route R>
void Rows(int32_t x, int32_t y, int32_t sourceRow, const tagRECT* r, uint8_t* destination, const uint8_t* source,
          uint32_t destinationPitch, uint32_t sourcePitch, const Effects& fx) {
  constexpr uint8_t bytes = YPix_BytesPerPixel(Type);
  const int32_t width = r->right - r->left;
  for (int32_t row = sourceRow; row < r->bottom; ++row, ++y) {
    const uint8_t* s = source + (static_cast<size_t>(row) * sourcePitch + static_cast<size_t>(r->left)) * 4;
    uint8_t* d = destination + (static_cast<size_t>(y) * destinationPitch + static_cast<size_t>(x)) * bytes;
    for (int32_t i = 0; i < width; ++i, s += 4, d += bytes) {
      uint32_t w;
      std::memcpy(&w, s, 4);
      Blend<Type, R>(d, w, fx);
    }
  }
}

using Kernel = void (*)(int32_t, int32_t, int32_t, const tagRECT*, uint8_t*, const uint8_t*, uint32_t, uint32_t,
                        const Effects&);

template <Route R>
constexpr Kernel kKernels[7] = {nullptr,          Rows<YVT_INDEX8, R>, Rows<YVT_RGB444, R>,  Rows<YVT_RGB555, R>,
                                Rows<YVT_RGB565, R>, Rows<YVT_RGB888, R>, Rows<YVT_XRGB8888, R>};

template <Route R>
void Run(int32_t x, int32_t y, int32_t sourceRow, const tagRECT* sourceRect, uint8_t* destination,
         const uint8_t* source, uint32_t destinationPitch, uint32_t sourcePitch, uint8_t videoType,
         const Effects& fx) {
  if (videoType > 6 || kKernels<R>[videoType] == nullptr || sourceRect == nullptr || destination == nullptr ||
      source == nullptr)
    return;
  kKernels<R>[videoType](x, y, sourceRow, sourceRect, destination, source, destinationPitch, sourcePitch, fx);
}

}  // namespace

void YxBltRGBA(int32_t x, int32_t y, int32_t sourceRow, const tagRECT* sourceRect, uint8_t* destination,
               const uint8_t* source, uint32_t destinationPitch, uint32_t sourcePitch, uint8_t videoType) {
  Run<Route::kStraight>(x, y, sourceRow, sourceRect, destination, source, destinationPitch, sourcePitch, videoType,
                        Effects{0, 0, 0});
}

void YxBltRGBAPlus(int32_t x, int32_t y, int32_t sourceRow, const tagRECT* sourceRect, uint8_t* destination,
                   const uint8_t* source, uint32_t destinationPitch, uint32_t sourcePitch, uint8_t videoType) {
  Run<Route::kPlus>(x, y, sourceRow, sourceRect, destination, source, destinationPitch, sourcePitch, videoType,
                    Effects{0, 0, 0});
}

void YxBltRGBAGeneric(int32_t x, int32_t y, int32_t sourceRow, const tagRECT* sourceRect, uint8_t* destination,
                      const uint8_t* source, uint32_t destinationPitch, uint32_t sourcePitch, uint8_t videoType,
                      int32_t flags, int32_t opacity, uint32_t effectColour) {
  Run<Route::kGeneric>(x, y, sourceRow, sourceRect, destination, source, destinationPitch, sourcePitch, videoType,
                       Effects{static_cast<uint32_t>(flags), static_cast<uint32_t>(opacity) & 0xFF, effectColour});
}

void YxBltRGBAGenericPlus(int32_t x, int32_t y, int32_t sourceRow, const tagRECT* sourceRect,
                          uint8_t* destination, const uint8_t* source, uint32_t destinationPitch,
                          uint32_t sourcePitch, uint8_t videoType, int32_t flags, int32_t opacity,
                          uint32_t effectColour) {
  Run<Route::kGenericPlus>(x, y, sourceRow, sourceRect, destination, source, destinationPitch, sourcePitch,
                           videoType,
                           Effects{static_cast<uint32_t>(flags), static_cast<uint32_t>(opacity) & 0xFF, effectColour});
}

int32_t Y2DSurface::BltFast(int32_t x, int32_t y, Y2DSurfaceRGBA* source, const tagRECT* rect, int32_t flags,
                            uint32_t property) {
  // The flags settle as for the other blits, except that without a colour
  // effect the whole property is the opacity: 255 and above draw opaque.
  uint32_t F = static_cast<uint32_t>(flags) & 0xFF;
  const bool coloured = (F & YFX_COLORIZE) != 0;
  const uint32_t opacity = coloured ? property >> 24 : property;
  if ((F & (YFX_ADD | YFX_SUBTRACT)) == (YFX_ADD | YFX_SUBTRACT)) F &= ~(YFX_ADD | YFX_SUBTRACT);
  if (F & YFX_OPACITY) {
    // An opacity the destination cannot show draws nothing at all.
    uint32_t quantised = 0;
    if (opacity < 255) {
      quantised = YPix_QuantiseOpacity(videoType, opacity);
      if (quantised == 0) return YDSP_OPACITYZERO;
    } else {
      F &= ~YFX_OPACITY;
    }
    if (coloured) property = (property & 0xFFFFFF) | quantised << 24;
  }
  // The opacity the blend uses: the quantised top byte with a colour effect,
  // else the caller's value.
  const uint32_t P = coloured ? property >> 24 : property;
  if (source == nullptr) return YDSP_FAILED;

  tagRECT r;
  if (uint32_t position = GetBltFastPositions(x, y, &r, rect, source)) return static_cast<int32_t>(position);
  uint8_t* dstPixels = LockPixels();
  if (dstPixels == nullptr) return YDSP_NOTLOCKED;
  const uint32_t* srcPixels = source->Lock(nullptr);
  if (srcPixels == nullptr) {
    Unlock();
    return YDSP_NOTLOCKED;
  }
  const auto* src = reinterpret_cast<const uint8_t*>(srcPixels);

  if (source->targetType != videoType) {
    // Packed for another format: each pixel is read back as colour and alpha
    // and blended by this surface's own opacity handling.
    for (int32_t j = 0; j < r.bottom - r.top; ++j)
      for (int32_t i = 0; i < r.right - r.left; ++i) {
        uint32_t colour;
        uint8_t alpha;
        source->GetPixelV(r.left + i, r.top + j, colour, alpha);
        uint32_t a = alpha;
        if (F & YFX_OPACITY) a = (a * P) >> 8;
        if (a == 0) continue;
        PutPixelRaw(x + i, y + j, colour, static_cast<int32_t>(F | YFX_OPACITY),
                    coloured ? (property & 0xFFFFFF) + (a << 24) : a, dstPixels);
      }
  } else if ((F & ~YFX_COLORKEY) != 0) {
    const uint32_t effectColour = coloured ? ysurf2d_blt::KernelColour(videoType, property & 0xFFFFFF, F) : 0;
    (source->IsPremultiplied() ? YxBltRGBAGenericPlus : YxBltRGBAGeneric)(
        x, y, r.top, &r, dstPixels, src, pitch, source->pitch, videoType, static_cast<int32_t>(F),
        static_cast<int32_t>(P), effectColour);
  } else {
    // The colour key means nothing to an alpha source.
    (source->IsPremultiplied() ? YxBltRGBAPlus : YxBltRGBA)(x, y, r.top, &r, dstPixels, src, pitch,
                                                              source->pitch, videoType);
  }
  Unlock();
  source->Unlock();
  return YDSP_OK;
}
