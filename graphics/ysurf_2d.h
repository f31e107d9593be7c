// Y2DSurface: the surface the display, the game and the fonts draw into and
// from, in any of the six video types (graphics/ypixelformat.h).
//
// Use: construct, LinkYCD with the engine component block, Create (or load),
// draw, Free or destroy. Pixel memory is realHeight rows of pitch pixels,
// pitch = realWidth rounded up to a multiple of 4; physical (x, y) is element
// y x pitch + x. Every pixel operation refuses states 0 and 4 and raises the
// lock count for its duration.
#pragma once
#include <cstdint>

#include "foundation/yrect.h"
#include "graphics/ysurf_2dbase.h"

// Describes a locked surface in the terms of the virtual coordinates.
struct Y2DSURFACEINFO {
  int32_t xStep;          // bytes from a pixel to the next along a virtual row
  int32_t yStep;          // bytes from a virtual row to the next
  uint32_t pitch;         // bytes per physical row
  uint32_t origin;        // byte offset of virtual (0, 0)
  uint32_t width;         // virtual size
  uint32_t height;
  uint32_t realWidth;     // physical size
  uint32_t realHeight;
  uint8_t bitsPerPixel;
  uint8_t videoType;
};

class Y2DSurface : public Y2DSurfaceBase {
 public:
  Y2DSurface();
  ~Y2DSurface() override;

  void LinkYCD(YCD* ycd) { coreData = ycd; }
  // 0 created; 1 unsupported video type; 2 out of memory or a size that
  // cannot be allocated; 4 memory type above 3, zero size or no component
  // block. flags: low 4 bits the memory type (0 takes the configuration's),
  // bits 8-15 a video type that overrides videoType.
  uint32_t Create(uint32_t width, uint32_t height, uint8_t videoType, uint32_t flags);
  uint32_t Init();  // called by Create once the pixels exist: 0 or 2
  void Free() override;

  uint32_t GetInfo(Y2DSURFACEINFO* info) const;  // 1, 0 for null
  // The pixel memory (info filled when given), counting a lock; null when
  // there is no pixel access.
  uint8_t* Lock(Y2DSURFACEINFO* info);
  void Unlock();
  uint32_t GetSysApiSurface() const;

  // 0x00BBGGRR (an index on type 1); 0 outside the surface or without access.
  uint32_t GetPixel(int32_t x, int32_t y);   // virtual
  uint32_t GetPixelV(int32_t x, int32_t y);  // physical
  // Physical, on a pointer from Lock; nothing is checked.
  uint32_t GetPixelRaw(int32_t x, int32_t y, const uint8_t* pixels) const;
  void PutPixelRaw(int32_t x, int32_t y, uint32_t colour, int32_t flags, uint32_t property, uint8_t* pixels);

  uint32_t GetColorKey() const;  // as 0x00BBGGRR
  void SetColorKey(uint32_t colour);
  void AutoSetColorKey(int32_t x, int32_t y);
  void GetClipper(tagRECT* out) const;  // virtual coordinates
  void SetClipper(const tagRECT* rect);  // virtual; null: the whole surface

  // Fills a rectangle (null: the clip rectangle) with colour and the effect
  // flags (graphics/yeffect.h); virtual set takes the rectangle in virtual
  // coordinates.
  void FillRectV(const tagRECT* rect, uint32_t colour, int32_t flags, uint32_t property, bool isVirtual);
  void FillRect(const tagRECT* rect, uint32_t colour, int32_t flags, uint32_t property) {
    FillRectV(rect, colour, flags, property, true);
  }
  void PutPixelRowV(int32_t x, int32_t y, uint32_t count, uint32_t colour, int32_t flags, uint32_t property,
                    bool isVirtual);
  void PutPixelRow(int32_t x, int32_t y, uint32_t count, uint32_t colour, int32_t flags, uint32_t property) {
    PutPixelRowV(x, y, count, colour, flags, property, true);
  }
  // Fills the clip rectangle and drops the font and the collision mask.
  void Clear(uint32_t colour);

  // Blits rect of source (virtual; null: all of it) to the virtual position
  // (x, y) with the effect flags of graphics/yeffect.h. property holds the
  // colour (low 24 bits) and the opacity (top byte) when the flags fill,
  // tint or colorize, else the opacity in its low byte. 0 done; 1 a surface
  // not created; 4 nothing left after clipping; 10 opacity 0 on this
  // surface's type; 12 no pixels when locked.
  int32_t BltFast(int32_t x, int32_t y, Y2DSurface* source, const tagRECT* rect, int32_t flags, uint32_t property);

  // One pixel with effects at virtual (x, y), dropped outside the clip
  // rectangle (ysurf_2d_pixel.cpp).
  void PutPixel(int32_t x, int32_t y, uint32_t colour, int32_t flags, uint32_t property);

  // --- Bitmap fonts and word-wrapped text (ysurf_2d_font.cpp, ysurf_2d_wrap.cpp)
  // This surface as a font sheet: set the characters (a range, or a set whose
  // n-th character is glyph n), the sheet layout and the padding, then
  // BuildFont; draw with DrawFont on the destination, passing the sheet.
  // The glyph table (glyphs) is i16: padding x, padding y, first character,
  // count, then left, top, right, bottom per glyph in virtual coordinates.
  void SetFontPadding(int32_t x, int32_t y);
  void SetFontCharacters(uint16_t first, uint16_t last);
  void SetFontCharacterSet(const char* set);  // null frees the set
  void SetFontCharacterSet(const char16_t* set);
  void SetFontSheetLayout(uint8_t rows, int16_t perRow);  // perRow -1: derived
  // proportional: each glyph row's first line marks the glyphs' extents by
  // runs of pixels other than the key; else a grid of equal cells.
  void BuildFont(bool proportional, uint32_t key);
  // Width of the widest line; line count x line height (0 for empty text,
  // one line height for null).
  int32_t GetFontWidth(const char* text);
  int32_t GetFontWidth(const char16_t* text);
  int32_t GetFontHeight(const char* text);
  int32_t GetFontHeight(const char16_t* text);
  // Draws text with font at virtual (x, y). LF, CR and CR LF start a new
  // line; flags: low byte the blit effect of every glyph, 0x100 right,
  // 0x200 centre (per line), 0x400 bottom, 0x800 vertical centre.
  void DrawFont(int32_t x, int32_t y, Y2DSurface* font, const char* text, int32_t flags, uint32_t property);
  void DrawFont(int32_t x, int32_t y, Y2DSurface* font, const char16_t* text, int32_t flags, uint32_t property);
  void DrawFont(int32_t x, int32_t y, Y2DSurface* font, int32_t value, int32_t flags, uint32_t property);
  // Word wrap at width pixels. PrepareFontWrap (on the font) copies source
  // into destination, capacity units with the terminator, with "\n" at each
  // wrap; it answers the length of the whole wrapped text, so an answer not
  // below capacity means it was cut short.
  uint32_t PrepareFontWrap(char* destination, const char* source, uint32_t width, uint32_t capacity);
  uint32_t PrepareFontWrap(char16_t* destination, const char16_t* source, uint32_t width, uint32_t capacity);
  void DrawFontWrap(int32_t x, int32_t y, Y2DSurface* font, const char* text, uint32_t width, int32_t flags,
                    uint32_t property);
  void DrawFontWrap(int32_t x, int32_t y, Y2DSurface* font, const char16_t* text, uint32_t width, int32_t flags,
                    uint32_t property);

  // --- Collision masks (ysurf_2d_mask.cpp)
  // Builds the 1-bit mask of the pixels that are not the colour key and
  // whose channel average reaches threshold (physical rows, MSB first).
  void BuildTableMask(uint8_t threshold);

  // --- Loading from images (ysurf_2d_load.cpp)
  // Load flags beside the memory type (low four bits) and the video type
  // override (bits 8-15): ordered dithering below 24 bits; on 8-bit surfaces,
  // colours mapped to the display palette.
  static constexpr uint32_t LOAD_DITHER = 16;
  static constexpr uint32_t LOAD_MAPPALETTE = 64;
  // Offers the image to the display's loader slots in turn; the first loader
  // that knows its content creates the surface through LdrOnCreate and
  // streams the palette and rows. Transparent pixels become the colour key
  // (black); opaque black in an image with alpha is moved off it. 0 loaded;
  // 1 no pixel access or no display lookup; 2 out of memory; 3 no loader took
  // the data; 4 memory type above 3; 10 a palette past 256 entries; or the
  // loader's own code. A failed load can leave part of the image.
  uint32_t LoadImage(void* data, uint32_t size, uint8_t type, uint32_t flags);
  // The same with the whole file read first: 7 it does not open, 8 it is
  // empty, 4 no component block.
  uint32_t LoadImage(const char16_t* fileName, uint8_t type, uint32_t flags);
  // Called by the loaders only (graphics/ysurf_2d_load.cpp).
  uint32_t LdrOnCreate(YLDR_2DCALLBACKINFO* info) override;
  uint32_t LdrOnPaletteStream(YLDR_2DCALLBACKINFO* info) override;
  uint32_t LdrOnPixelStream(YLDR_2DCALLBACKINFO* info) override;

  // --- Image writing (loaders/ysurf_2d_write.cpp, built into vostrel_loaders
  // with the file formats, so that graphics needs no loader)
  // rect (virtual, right and bottom exclusive; null: the whole surface) as a
  // 24-bit BMP or an 8-bit RGBA PNG (alpha 255), each pixel in the colour the
  // surface shows; positions outside the surface are black. The file is
  // written beside the name and renamed over it only when complete. 0
  // written; 1 no pixel access, or a write failed (no file is left); 2 no
  // memory; 4 an empty or inverted rectangle, or one too large; 7 the file
  // could not be created (also for a null name).
  uint32_t WriteBMP(const char16_t* fileName, const tagRECT* rect);
  uint32_t WriteBMP(const char* fileName, const tagRECT* rect);
  uint32_t WritePNG(const char16_t* fileName, const tagRECT* rect);
  uint32_t WritePNG(const char* fileName, const tagRECT* rect);

  // --- Lines, outlines, ovals, gradients, colour replacement (ysurf_2d_draw.cpp)
  // Virtual coordinates, colours 0x00BBGGRR and the effect flags of the fills.
  // A line includes both end points; a horizontal one is a FillRectV, any
  // other is drawn a pixel at a time through PutPixelRaw.
  void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, int32_t flags, uint32_t property);
  // The outline of rect (right and bottom exclusive); an empty rectangle draws
  // nothing and no pixel is drawn twice.
  void DrawRect(const tagRECT* rect, uint32_t colour, int32_t flags, uint32_t property);
  // Ovals in the box whose top-left corner is (x, y), centred on (x + rx,
  // y + ry) with radii |rx| and |ry|; the rows at the vertical radius are
  // not drawn.
  void DrawOval(int32_t x, int32_t y, int32_t rx, int32_t ry, uint32_t colour, int32_t flags, uint32_t property);
  void FillOval(int32_t x, int32_t y, int32_t rx, int32_t ry, uint32_t colour, int32_t flags, uint32_t property);
  // rect (null: the whole surface) shaded between its corner colours as two
  // Gouraud triangles; flag 0x100 dithers 16-bit surfaces.
  void GradientRect(const tagRECT* rect, uint32_t topLeft, uint32_t topRight, uint32_t bottomLeft,
                    uint32_t bottomRight, int32_t flags);
  void GradientRectV(const tagRECT* rect, uint32_t top, uint32_t bottom, int32_t flags);
  void GradientRectH(const tagRECT* rect, uint32_t left, uint32_t right, int32_t flags);
  // Gives every pixel of the clip rectangle that equals oldColour (with
  // invert: that differs from it) the new colour. 1 done, 0 no pixels.
  uint32_t ReplaceColor(uint32_t newColour, uint32_t oldColour, bool invert);

  // --- Polygons and 3D models (ysurf_2d_poly.cpp, ysurf_2d_render.cpp)
  // Triangles in virtual coordinates; the V forms take 22.10 fixed point
  // (1024 = one pixel), the others whole pixels. A triangle covers, on each
  // row it crosses at the row's lower boundary, the columns from the leftmost
  // side crossing to the rightmost one less one, so that triangles sharing a
  // side never draw a pixel twice.
  void FillPolyV(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, uint32_t colour,
                 int32_t flags, uint32_t property);
  void FillPoly(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, uint32_t colour,
                int32_t flags, uint32_t property);
  // Shaded between the vertex colours; only flag 0x100 (dithered 16-bit
  // spans) is read.
  void GradientPolyV(int32_t x1, int32_t y1, uint32_t c1, int32_t x2, int32_t y2, uint32_t c2, int32_t x3,
                     int32_t y3, uint32_t c3, int32_t flags);
  void GradientPoly(int32_t x1, int32_t y1, uint32_t c1, int32_t x2, int32_t y2, uint32_t c2, int32_t x3,
                    int32_t y3, uint32_t c3, int32_t flags);
  // Mapped from texture, whose pixels must have this surface's video type
  // (nothing is drawn otherwise); (s, t) the texture position of each vertex,
  // wrapping around the texture.
  void TexturePolyV(int32_t x1, int32_t y1, int32_t s1, int32_t t1, int32_t x2, int32_t y2, int32_t s2, int32_t t2,
                    int32_t x3, int32_t y3, int32_t s3, int32_t t3, Y2DSurface* texture, int32_t flags,
                    uint32_t property);
  void TexturePoly(int32_t x1, int32_t y1, int32_t s1, int32_t t1, int32_t x2, int32_t y2, int32_t s2, int32_t t2,
                   int32_t x3, int32_t y3, int32_t s3, int32_t t3, Y2DSurface* texture, int32_t flags,
                   uint32_t property);
  // Scans one side, physical 22.10 positions, into the span buffers
  // (graphics/ysurf_2d_span_detail.h) on the rows it crosses inside the clip
  // rectangle: without interpolants only the column arrays, with one to three
  // (a, b, c at each end) also the side records. The caller resets the rows
  // first and clips them afterwards.
  void ScanPolyLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void ScanPolyLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t a1, int32_t b1, int32_t a2, int32_t b2);
  void ScanPolyLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t a1, int32_t b1, int32_t c1, int32_t a2,
                    int32_t b2, int32_t c2);
  // Draws the model centred on the surface and moved by (x, y) pixels, far
  // triangles first: flags 0x800 textured with the display's texture, 0x400
  // Gouraud (0x500 dithered), 0x100 wire frame, else flat; 0x200 lit. The
  // low byte and property are the effects of every triangle and line.
  void Render(int32_t x, int32_t y, class Y3DSurface* model, uint32_t flags, uint32_t property);

  // --- Pixel-shader blits (ysurf_2d_shader.cpp)
  // A pixel shader: the new destination colour from the destination and
  // source colours (0x00RRGGBB, 8 bits a channel whatever the format), the
  // pixel's column and row in the blitted rectangle and the caller's
  // parameter. The ready-made ones are in graphics/ypshader.h.
  using YPixelShader = uint32_t (*)(uint32_t destination, uint32_t source, uint32_t x, uint32_t y, int32_t param);
  // Blits rect of source (virtual; null: all of it) to the virtual position
  // (x, y) of a surface of the same video type, each pixel computed by
  // shader. flags bit 0 skips source pixels equal to the source's colour
  // key. 0 done; 11 video types differ; 1 a surface not created; 4 nothing
  // left after clipping or no shader; 12 no pixels when locked.
  int32_t BltPixelShader(int32_t x, int32_t y, Y2DSurface* source, const tagRECT* rect, YPixelShader shader,
                         int32_t flags, uint32_t param);
  // The walks behind it, on physical positions and pixel pointers (pitches
  // in pixels); nothing is checked. 8-bit pixels are copied without the
  // shader. The key is in the stored format.
  static void MemBlt(YPixelShader shader, int32_t x, int32_t y, uint8_t* destinationPixels,
                     const uint8_t* sourcePixels, const tagRECT* sourceRect, uint32_t destinationPitch,
                     uint32_t sourcePitch, uint8_t videoType, uint32_t param);
  static void MemBltColorkey(YPixelShader shader, int32_t x, int32_t y, uint8_t* destinationPixels,
                             const uint8_t* sourcePixels, const tagRECT* sourceRect, uint32_t destinationPitch,
                             uint32_t sourcePitch, uint8_t videoType, uint32_t param, uint32_t colorKey);

  // --- Rotated, scaled and mirrored blits; ground plane (ysurf_2d_bltfx.cpp, ysurf_2d_ground.cpp)
  // rect of source (virtual; null: all of it) drawn centred on the virtual
  // point (x, y), mirrored, scaled (16.16, one scale for both axes) and
  // turned (4096 a turn, clockwise on the stored pixels) with the effects of
  // BltFast. The results are those of BltFx.
  int32_t Blt(int32_t x, int32_t y, Y2DSurface* source, const tagRECT* rect, uint16_t rotation, uint32_t scale,
              uint8_t flip, int32_t flags, uint32_t property);
  // The same with the record of graphics/ysurf_2d_bltfx.h (null: unturned,
  // unscaled, no effect). Unturned blits go to BltFast, quarter turns and
  // mirrors at scale 1 to BltFlip, the rest through the span kernels. The
  // record's flags and property come back normalised. 0 done; 1 no source;
  // 4 nothing to draw (also scale 0, and corners beyond 2^21 pixels);
  // 10 opacity 0 on this surface's type; 11 video types differ; 12 no
  // pixels when locked; BltFast's and BltFlip's results passed on.
  int32_t BltFx(int32_t x, int32_t y, Y2DSurface* source, const tagRECT* rect, struct Y2DBLTFX* fx);
  // rect of source turned by a multiple of 1024 and mirrored (flip 1 in x,
  // 2 in y, before the turn), its top-left corner at the virtual (x, y).
  // 15- and 24-bit surfaces, which have no dispatcher, are drawn a pixel at
  // a time. 0 done; 1 a surface missing or not created; 3 video types
  // differ; 4 not a quarter turn or nothing to draw; 10, 12 as BltFast.
  int32_t BltFlip(int32_t x, int32_t y, Y2DSurface* source, const tagRECT* rect, uint16_t rotation, uint8_t flip,
                  int32_t flags, uint32_t property);
  // texture as an endless tiled ground plane in perspective (the display's
  // perspective value) over rect (virtual; null: the whole surface): the
  // camera at (x, y) on the texture in 28.4 texels, lifted by height,
  // looking along angle (4096 a turn); slope the per-row change of the
  // perspective divisor (its sign picks the bottom or the top as near);
  // zoom divides the step across the texture (0 draws nothing). A texture
  // of another video type draws nothing. rect comes back cut at the
  // horizon, the part actually drawn.
  void Landscape(tagRECT* rect, int32_t height, int32_t x, int32_t y, uint16_t angle, int16_t slope, uint16_t zoom,
                 Y2DSurface* texture);
  // The inverse under the same camera: 1 and the virtual screen position of
  // the texture point (mapX, mapY) (28.4) in point->x, point->y when it
  // lies on a row of the view (or, extrapolated, below it); 0 otherwise.
  // point->z is always set: the point's depth ahead of the camera (20.12).
  uint32_t GetLandscapePoint(const tagRECT* rect, int32_t height, int32_t x, int32_t y, uint16_t angle, int16_t slope,
                             uint16_t zoom, int32_t mapX, int32_t mapY, Y2DSurface* texture, struct YVECTOR3D* point);

  // --- Orientation change and resizing (ysurf_2d_turn.cpp, ysurf_2d_resize.cpp)
  // Called by the display when it turns: the content, colour key, font,
  // palette, clip rectangle and collision mask stay the same in virtual
  // coordinates, and the object keeps its place in the surface list.
  void OnChangeOrientation(int32_t* previous) override;
  // Scales the content to width x height (a zero side keeps the aspect),
  // nearest pixel, or with filter a box average when no side grows. The
  // surface is created anew: font, mask and palette go, the key stays.
  void Resize(uint32_t width, uint32_t height, bool filter);

  // --- RGBA sources (ysurf_2drgba_blt.cpp)
  // Blends rect of an RGBA source (virtual; null: all of it) at the virtual
  // position (x, y), with the effect flags of the other BltFast; the colour
  // key has no effect, and without fill, tint or colorize the whole property
  // is the opacity (255 and above: opaque). A source packed for this
  // surface's video type goes through the YxBltRGBA kernels, any other
  // pixel by pixel. 0 done; 1 a surface not created; 4 nothing left after
  // clipping; 10 opacity 0 on this surface's type; 12 no pixels when locked.
  int32_t BltFast(int32_t x, int32_t y, class Y2DSurfaceRGBA* source, const tagRECT* rect, int32_t flags,
                  uint32_t property);

  // Fields, in order after the base's.
  void* native;  // the platform's native surface; always null on this console
  uint16_t firstChar;
  uint16_t lastChar;
  int32_t fontPadX;
  int32_t fontPadY;
  int32_t sheetPerRow;
  uint32_t sheetRows;
  char16_t* charset;
  // Per virtual row: two of 16-bit entries and two of 16-byte records (polygon fills).
  void* scanlineBuffers[4];
  void* glyphs;
  uint8_t* pixels;
  uint8_t* paletteIndexMap;
  uint32_t colorKey;  // in the stored layout
  uint32_t lockCount;

 private:
  // Locks for one operation: the pixels, with the pitch refreshed for a
  // native surface; null (nothing counted) without access.
  uint8_t* LockPixels();
  // Locks this surface, then other (for a blit, the source): true with both
  // pointers; false with nothing left locked.
  bool LockWith(Y2DSurface* other, uint8_t*& mine, uint8_t*& theirs);
  void ReleaseFontAndMask();
  void ReleaseAll();
  // The pixel callback's rows stored a run at a time through the format
  // conversion, where each pixel lands where it comes (the display turns
  // nothing) undithered on a surface of 12 bits or more: the same pixels as
  // the pixel-by-pixel walk. False, with nothing done, elsewhere.
  bool LoadRows(YLDR_2DCALLBACKINFO* info, uint8_t* base);
};

// Rectangle effect kernels, one per effect for every layout: the rectangle
// is physical and already clipped, pitch in pixels, the colour already
// packed (and premultiplied by the opacity for the opacity kernels).
void YxRctOpac(const tagRECT* rect, uint8_t* pixels, uint32_t pitch, uint8_t bitsPerPixel, uint8_t videoType,
               uint32_t colour, uint32_t opacity);
void YxRctOpacPlus(const tagRECT* rect, uint8_t* pixels, uint32_t pitch, uint8_t bitsPerPixel, uint8_t videoType,
                   uint32_t colour, uint32_t opacity);
void YxRctAlpha(const tagRECT* rect, uint8_t* pixels, uint32_t pitch, uint8_t bitsPerPixel, uint8_t videoType,
                uint32_t colour);
void YxRctSub(const tagRECT* rect, uint8_t* pixels, uint32_t pitch, uint8_t bitsPerPixel, uint8_t videoType,
              uint32_t colour);

// Copies width x height pixels between two video types (pitches in pixels of
// their own surface, negative for rows running upward). An 8-bit source goes
// through the display palette converted once per destination type into
// convertedPalette (257 entries, the last the type they were made for). An
// 8-bit destination takes the palette index that paletteLookup (the
// display's 15-bit table) gives; without a table nothing is written there.
void YxBltColorConvert(uint8_t* destination, const uint8_t* source, int32_t destinationPitch, int32_t sourcePitch,
                       uint8_t destinationType, uint8_t sourceType, int32_t width, int32_t height,
                       const uint32_t* palette, uint32_t* convertedPalette, const uint8_t* paletteLookup = nullptr);

// Bitmap fonts and word wrap: the routines shared by the 8-bit and UTF-16
// forms (ysurf_2d_font.cpp, ysurf_2d_wrap.cpp). text is char or char16_t
// units as wide says; set and glyphs are the font's character set and glyph
// table. Texts are read to at most 16384 units.
int32_t Y2DSurface_GetFontWidth(const void* text, const char16_t* set, const void* glyphs, bool wide,
                                bool firstLineOnly);
uint32_t Y2DSurface_PrepareFontWrap(void* destination, uint32_t capacity, const void* source, uint32_t width,
                                    const char16_t* set, const void* glyphs, bool wide);
int32_t Y2DSurface_GetFontHeightWrap(const void* text, uint32_t width, const char16_t* set, const void* glyphs,
                                     bool wide);
// Width of the first n units up to their last whitespace (all n when whole
// or when only position 0 is whitespace); rest is not read.
int32_t Y2DSurface_GetFontWidthWrapLine(const void* text, uint32_t n, uint32_t rest, bool whole,
                                        const char16_t* set, const void* glyphs, bool wide);
// Draws one wrapped line of n units and answers the units it consumed.
uint32_t Y2DSurface_DrawFontLineWrap(int32_t x, int32_t y, Y2DSurface* destination, Y2DSurface* font,
                                     const void* text, uint32_t n, uint32_t rest, bool whole, int32_t flags,
                                     uint32_t property, const char16_t* set, const void* glyphs, bool wide);
void Y2DSurface_DrawFontWrap(int32_t x, int32_t y, Y2DSurface* destination, Y2DSurface* font, const void* text,
                             uint32_t width, int32_t flags, uint32_t property, const char16_t* set,
                             const void* glyphs, bool wide);
