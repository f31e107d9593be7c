// Y2DSurfaceBase: what every 2D surface has (component block, clip
// rectangle, palette, collision mask, physical size and format, state), its
// virtual operations, and the preparation of every blit's position and source
// rectangle: validation, mapping to physical coordinates through the display,
// clipping.
//
// Virtual coordinates follow the display orientation; physical ones are
// column and row of the pixel memory. The clip rectangle, blit rectangles and
// the collision mask are physical.
#pragma once
#include <cstdint>

#include "foundation/yrect.h"
#include "graphics/ydsp_result.h"

struct YCD;
struct YLDR_2DCALLBACKINFO;
class ClassYDisplay;

class Y2DSurfaceBase {
 public:
  Y2DSurfaceBase();
  Y2DSurfaceBase(const Y2DSurfaceBase&) = delete;
  Y2DSurfaceBase& operator=(const Y2DSurfaceBase&) = delete;

  // Virtual operations, in table order. The display calls OnChangeOrientation
  // on every listed surface when it turns and Free when it closes; the image
  // loaders call the three loader callbacks.
  virtual void OnChangeOrientation(int32_t* previous);  // previous xSign, ySign, axesSwapped
  virtual ~Y2DSurfaceBase();
  virtual void Free();
  virtual uint32_t LdrOnCreate(YLDR_2DCALLBACKINFO* info);         // the base answers 3
  virtual uint32_t LdrOnPaletteStream(YLDR_2DCALLBACKINFO* info);  // 3
  virtual uint32_t LdrOnPixelStream(YLDR_2DCALLBACKINFO* info);    // 3

  // Size in virtual coordinates; 0 while not created.
  uint32_t GetWidth() const;
  uint32_t GetHeight() const;
  bool IsCreated() const { return (state & 15) != 0; }
  // Copies entries start.. start+count-1, never past 255.
  void GetPalette(uint32_t* out, uint8_t start, uint32_t count) const;
  // Clamps r to the clip rectangle; false (r untouched) when r is null, empty
  // or wholly outside it.
  bool ClipRect(tagRECT* r) const;

  // Prepare an unrotated blit of source to the virtual position (x, y): on 0,
  // x, y and rect describe the physical blit (rect in the source's pixels).
  // 1 either surface not created, 4 nothing to draw.
  uint32_t GetBltFastPositions(int32_t& x, int32_t& y, tagRECT* rect, const tagRECT* src, Y2DSurfaceBase* source);
  // The same for a blit turned by rotation (4096 a turn) and mirrored by flip
  // (value 1 in x, value 2 in y); flip comes back in physical terms.
  uint32_t GetBltFlipPositions(int32_t& x, int32_t& y, tagRECT* rect, const tagRECT* src, Y2DSurfaceBase* source,
                               uint16_t rotation, uint8_t& flip);
  // The clipping alone, on positions already physical; false: nothing to draw.
  bool PrepareBlitRect(int32_t& x, int32_t& y, tagRECT* rect, int32_t sourceWidth, int32_t sourceHeight, int32_t,
                       int32_t);
  bool PrepareBlitFlipRect(int32_t& x, int32_t& y, tagRECT* rect, int32_t sourceWidth, int32_t sourceHeight,
                           int32_t, int32_t, uint16_t rotation, uint8_t flip);

  // --- Collision (ysurf_2d_mask.cpp)
  // Whether rect of this surface placed at virtual (x, y) of the drawing
  // buffer touches rect2 of other placed at (x2, y2): by the two collision
  // masks when both have one, else by the rectangles. Null rects: whole
  // surfaces. contact (may be null) gets the first touching pixel in
  // physical coordinates of the drawing buffer, or (-1, -1).
  bool Intersect(int32_t x, int32_t y, const tagRECT* rect, int32_t x2, int32_t y2, const tagRECT* rect2,
                 Y2DSurfaceBase* other, tagPOINT* contact);

  // Fields, in order after the virtual table.
  YCD* coreData;       // set by LinkYCD of the derived class
  tagRECT clip;        // physical, right and bottom exclusive
  uint32_t* palette;   // 256 entries; null before the first Create
  int32_t textureHandle;
  uint8_t* mask;       // 1-bit collision mask, or null
  uint32_t pitch;      // pixels per physical row
  uint32_t realHeight; // physical rows
  uint32_t realWidth;  // physical pixels of a row that belong to the image
  uint32_t createFlags;
  uint8_t videoType;
  uint8_t bitsPerPixel;
  // Low four bits: 0 not created, 1 system memory, 2 or 3 native surface,
  // 4 created without pixel access.
  uint8_t state;

 protected:
  // The display this surface reaches through its component block, or null.
  ClassYDisplay* Display() const;
  // The clip rectangle in virtual coordinates, and set from them (null: the
  // whole surface), clamped to the surface.
  void ClipToVirtual(tagRECT* out) const;
  void ClipFromVirtual(const tagRECT* rect);
  bool AxesSwapped() const;
};

// The intersection kernel: rects holds this surface's and the other's
// rectangle (physical, inside their masks), placed at (x1, y1) and (x2, y2).
// Masks are rows of (width + 31) / 32 words, most significant bit first;
// either may be null. Reads stay inside each row.
bool YxMiscIntersect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const tagRECT* rects, const uint32_t* mask1,
                     const uint32_t* mask2, uint32_t width1, uint32_t width2, tagPOINT* contact);
