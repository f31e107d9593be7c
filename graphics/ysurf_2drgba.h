// Y2DSurfaceRGBA: the surface with per-pixel alpha. Every pixel is one u32
// word: the alpha in the top byte and, below it, the colour already packed in
// the layout of the surface it will be drawn onto (its target type, see
// graphics/ypixelformat.h; target type 1 keeps the whole 24-bit colour), so
// that Y2DSurface::BltFast blends it onto a destination of that type without
// unpacking. Premultiplied surfaces store the colour multiplied by alpha / 256
// and 255 - alpha in the top byte, which makes the blend one multiply-add.
//
// Always in system memory; filled from images through the display's loaders
// or pixel by pixel; never a destination of the Y2DSurface drawing calls.
// Use: construct, LinkYCD, Create (or LoadImage), read, write, blit, Free or
// destroy. While created the surface is in the display's surface list, so
// that a turn of the display re-lays it and Close frees it.
#pragma once
#include <cstdint>

#include "foundation/yrect.h"
#include "graphics/ysurf_2d.h"
#include "graphics/ysurf_2dbase.h"

class Y2DSurfaceRGBA : public Y2DSurfaceBase {
 public:
  // Load and creation flags beside the memory type (forced to system memory)
  // and the target-type override in bits 8-15: ordered dithering below 24
  // bits, and the premultiplied form (also the state bit that marks it).
  static constexpr uint32_t LOAD_DITHER = 16;
  static constexpr uint32_t PREMULTIPLIED = 32;

  Y2DSurfaceRGBA();
  ~Y2DSurfaceRGBA() override;

  void LinkYCD(YCD* ycd) { coreData = ycd; }
  // width x height in virtual coordinates, target type videoType unless
  // flags bits 8-15 name one. A created surface of the same size, type and
  // flags is only cleared. 0 created; 1 a target type outside 1-6; 2 out of
  // memory or a size that cannot be allocated; 4 a zero size or no component
  // block.
  uint32_t Create(uint32_t width, uint32_t height, uint8_t videoType, uint32_t flags);
  uint32_t Init();  // called by Create: the clip rectangle; 0
  void Free() override;
  bool IsPremultiplied() const { return (state & PREMULTIPLIED) != 0; }

  // The pixel words (info filled when given), counting a lock; null when not
  // created.
  uint32_t* Lock(Y2DSURFACEINFO* info);
  void Unlock();
  uint32_t GetInfo(Y2DSURFACEINFO* info) const;  // 1, 0 for null
  void GetClipper(tagRECT* out) const;           // virtual coordinates
  void SetClipper(const tagRECT* rect);          // virtual; null: the whole surface
  // Every pixel fully transparent (the colour is not used); drops the mask.
  void Clear(uint32_t colour);

  // Colour 0x00BBGGRR and straight alpha (un-premultiplied on a
  // premultiplied surface); 0 and 0 outside the clip rectangle or when not
  // created.
  void GetPixel(int32_t x, int32_t y, uint32_t& colour, uint8_t& alpha);   // virtual
  void GetPixelV(int32_t x, int32_t y, uint32_t& colour, uint8_t& alpha);  // physical
  // Stores colour and alpha as given at virtual (x, y) inside the clip
  // rectangle: into a premultiplied surface pass the premultiplied colour and
  // 255 - alpha.
  void PutPixel(int32_t x, int32_t y, uint32_t colour, uint8_t alpha);
  // Gives every pixel of the clip rectangle whose colour is match (with
  // invert: is not) the new colour, keeping its alpha. 1 done; 0 on a
  // premultiplied surface or when not created.
  uint32_t ReplaceColor(uint32_t colour, uint32_t match, bool invert);
  // The collision mask of the pixels whose (straight) alpha reaches threshold.
  void BuildTableMask(uint8_t threshold);

  // --- Loading (ysurf_2drgba_load.cpp)
  // Offers the image to the display's loader slots in turn; the loader that
  // takes it creates the surface through LdrOnCreate (flag 32 makes it
  // premultiplied) and streams rows. Alpha stays as loaded. 0 loaded; 1 no
  // pixels; 2 out of memory; 3 no loader took the data; 10 a palette past
  // 256 entries; or the loader's own code.
  uint32_t LoadImage(void* data, uint32_t size, uint8_t videoType, uint32_t flags);
  // The same with the whole file read first: 7 it does not open, 8 it is
  // empty, 4 no component block.
  uint32_t LoadImage(const char16_t* fileName, uint8_t videoType, uint32_t flags);
  uint32_t LdrOnCreate(YLDR_2DCALLBACKINFO* info) override;
  uint32_t LdrOnPaletteStream(YLDR_2DCALLBACKINFO* info) override;
  uint32_t LdrOnPixelStream(YLDR_2DCALLBACKINFO* info) override;

  // --- Image writing (loaders/ysurf_2d_write.cpp, in vostrel_loaders)
  // rect (virtual; null: the whole surface) as an 8-bit RGBA PNG of the
  // straight colours and alpha that GetPixel answers (0 outside the clip
  // rectangle). Results as Y2DSurface::WritePNG.
  uint32_t WritePNG(const char16_t* fileName, const tagRECT* rect);
  uint32_t WritePNG(const char* fileName, const tagRECT* rect);

  // --- Orientation change and resizing (ysurf_2d_turn.cpp, ysurf_2d_resize.cpp)
  // Called by the display when it turns: the content, clip rectangle and
  // collision mask stay the same in virtual coordinates.
  void OnChangeOrientation(int32_t* previous) override;
  // Scales the content to width x height (a zero side keeps the aspect),
  // nearest pixel, or with filter a box average when no side grows.
  void Resize(uint32_t width, uint32_t height, bool filter);

  // Fields, in order after the base's. The per-row work buffers of the
  // drawing surfaces are not kept: nothing here draws spans.
  uint32_t* pixels;  // pitch x realHeight words; null when not created
  uint32_t lockCount;
  uint8_t targetType;  // the video type whose packing the colour bits use
};

// The span kernels of Y2DSurface::BltFast with an RGBA source whose target
// type is the destination's video type. Positions physical, pitches in
// pixels; the rows sourceRow .. sourceRect->bottom - 1 and the columns
// sourceRect->left .. right - 1 of the source land from (x, y) on. The
// destination blend works at the format's own alpha precision (4 bits on
// 12-bit, 5 on 15-bit, 6 on 16-bit, 8 on 24- and 32-bit) on the packed
// colour; an 8-bit destination takes the colour's low byte wherever alpha is
// not 0. Video types outside 1-6 draw nothing.
void YxBltRGBA(int32_t x, int32_t y, int32_t sourceRow, const tagRECT* sourceRect, uint8_t* destination,
               const uint8_t* source, uint32_t destinationPitch, uint32_t sourcePitch, uint8_t videoType);
// Premultiplied source.
void YxBltRGBAPlus(int32_t x, int32_t y, int32_t sourceRow, const tagRECT* sourceRect, uint8_t* destination,
                   const uint8_t* source, uint32_t destinationPitch, uint32_t sourcePitch, uint8_t videoType);
// With the effect flags of graphics/yeffect.h (the key has no effect): opacity
// 0-255 scales alpha, effectColour is packed in the destination's layout (a
// tint colour halved per channel first).
void YxBltRGBAGeneric(int32_t x, int32_t y, int32_t sourceRow, const tagRECT* sourceRect, uint8_t* destination,
                      const uint8_t* source, uint32_t destinationPitch, uint32_t sourcePitch, uint8_t videoType,
                      int32_t flags, int32_t opacity, uint32_t effectColour);
void YxBltRGBAGenericPlus(int32_t x, int32_t y, int32_t sourceRow, const tagRECT* sourceRect,
                          uint8_t* destination, const uint8_t* source, uint32_t destinationPitch,
                          uint32_t sourcePitch, uint8_t videoType, int32_t flags, int32_t opacity,
                          uint32_t effectColour);
