// ClassYDisplay: the display module. The framework holds one by value, opens
// it once over the framebuffer layer (platform/cdisplay.h), flips it after
// every frame and closes it at shut-down. It keeps the list of every created
// 2D surface, the 16 loader slots, the palette with its colour-to-index
// lookup, and the orientation state through which the surfaces map virtual
// coordinates to physical ones.
//
// The class has no virtual functions. Main thread only.
#pragma once
#include <cstdint>

#include "foundation/yrect.h"
#include "graphics/render/yrender.h"
#include "graphics/ysurf_2d.h"
#include "graphics/yvector3d.h"
#include "platform/cdisplay.h"

struct YCD;
class ClassYDisplayListener;
class ClassYLoaderBase;
class Y3DSurface;
class Y2DSurfaceRGBA;

// One of the display's eight lights, read by the 3D renderer.
struct YLIGHTSOURCE {
  uint16_t enabled;  // readers test the low byte
  int32_t x, y, z;   // unit direction times 8
  uint32_t colour1;  // 24-bit colours
  uint32_t colour2;
};

class ClassYDisplay {
 public:
  ClassYDisplay();
  ~ClassYDisplay();
  ClassYDisplay(const ClassYDisplay&) = delete;
  ClassYDisplay& operator=(const ClassYDisplay&) = delete;

  // Surface list: Create adds a surface, Free removes it. 1 done, 0 when the
  // list cannot grow (add) or the surface is not listed (remove).
  uint32_t HandleSurfList(Y2DSurfaceBase* surface, bool add);
  // Loader slots, walked from 0 to 15 by every load. 1 done, 0 for null, a
  // full registry or (unregister) a loader that is not registered.
  uint32_t RegisterLoader(ClassYLoaderBase* loader);
  uint32_t UnRegisterLoader(ClassYLoaderBase* loader);

  // Palette: entries 0x00BBGGRR, start..start+count-1 clipped at 255.
  void SetPalette(const uint32_t* colours, uint8_t start, uint32_t count);
  void GetPalette(uint32_t* colours, uint8_t start, uint32_t count) const;
  // Makes the 15-bit colour-to-index table current: built on first use and
  // after a palette change only. 1 ready, 0 out of memory.
  uint32_t BuildPaletteLookup();
  // Maps each of the 256 entries of sourcePalette to the nearest display
  // palette index (entry 0 always to 0). Returns 1.
  uint32_t BuildPaletteLookupIndex(uint8_t* table, const uint32_t* sourcePalette);

  // Coordinate mapping between virtual and physical coordinates of a surface
  // of stored size w x h.
  void VirtualPos(int32_t& x, int32_t& y, uint32_t w, uint32_t h) const;
  void VirtualRect(tagRECT* rect, uint32_t w, uint32_t h) const;
  void ReVirtualRect(tagRECT* rect, uint32_t w, uint32_t h) const;
  // The blit form: the point with (w, h), the rectangle with the source's
  // stored size; with mirrors the point names the other corner of the area.
  void VirtualRectPos(int32_t& x, int32_t& y, tagRECT* rect, uint32_t w, uint32_t h, uint32_t rectWidth,
                      uint32_t rectHeight) const;
  void VirtualRectPos(int32_t& x, int32_t& y, tagRECT* rect, uint32_t w, uint32_t h, uint32_t rectWidth,
                      uint32_t rectHeight, uint16_t rotation) const;

  // Texture handles exist only with a 3D driver; without one this does nothing.
  void ReleaseTextureHandle(int32_t handle);

  // --- Opening, initialising and closing (ymod_dsp_open.cpp)
  // Opens the framebuffer of the instance's window as the logical screen of
  // YDISPLAYCONFIG.orientation, with the drawing buffer, the internal font,
  // the blit-kernel table and the lights. 0 opened; 4 no instance, window or
  // component block; 1 no platform display, orientation refused by the
  // platform, buffer or font not made (or any unlisted platform failure);
  // 3 depth or 16-bit layout unusable, orientation refused; 5 mode not set
  // up; 2 out of memory. Every failure after the window test leaves the
  // display closed. Opening an open display closes it first.
  uint32_t Open(void* instance, void* reserved, YCD* coreData);
  // Open's second half: buffer, font, kernel table, lights, 3D defaults.
  // 0, 1 (buffer or font) or 2 (memory); on failure the display is closed.
  uint32_t Initialize();
  // Frees every listed surface, the lights, the kernel table and the
  // palette lookup, and unmaps the framebuffer. Safe when closed.
  void Close();
  // Creates the drawing buffer (and the native-type surface when the types
  // differ) for the logical size: 0, or the first failing Create's result.
  int32_t CreateBuffer();

  // --- Flip, orientation and the other mappings (ymod_dsp_flip.cpp)
  // Presents the flip rectangle of the drawing buffer (converted first into
  // the native-type surface when the types differ); clear zero-fills that
  // part of the screen instead. Skipped while closed or suspended.
  void Flip(bool clear);
  // The inverse copy: the screen's flip rectangle into the drawing buffer.
  void BackFlip();
  // 0-3 quarter turns, 4 portrait, 5 landscape, 6 and 7 the system's. 1
  // applied (buffers re-created, listed surfaces turned), 0 refused or closed.
  uint32_t ChangeOrientation(uint8_t code);
  // Re-reads the window size for the current orientation (argument unread).
  void OnChangeSize(tagRECT* rect);
  void Suspend();
  void Resume();
  // The part of the buffer Flip presents, clamped to the logical screen;
  // null: all of it.
  void SetFlipRect(const tagRECT* rect);
  // Angles (4096 a turn), stylus points, tilt and direction keys follow the
  // orientation. The key list is foundation/records/yinputrecords.h.
  void VirtualRotation(uint16_t& angle) const;
  void VirtualMouse(int32_t& x, int32_t& y) const;
  void VirtualTilt(int32_t& x, int32_t& y) const;
  void VirtualDPad(uint32_t& key, const struct YBUTTONLIST* buttons) const;

  // --- Services: surfaces, loaders, lights, world transform (ymod_dsp_services.cpp)
  // Surfaces in the drawing buffer's video type, linked to this display's
  // component block; each answers what the surface's own call answers.
  uint32_t CreateSurface(Y2DSurface* surface, uint32_t width, uint32_t height, uint32_t flags);
  uint32_t CreateSurface(Y2DSurface* surface, void* data, uint32_t size, uint32_t flags);
  uint32_t CreateSurface(Y2DSurface* surface, const char* name, uint32_t flags);
  uint32_t CreateSurface(Y2DSurface* surface, const char16_t* name, uint32_t flags);
  uint32_t CreateSurface(Y3DSurface* surface, uint32_t vertexCount, uint32_t polygonCount, uint32_t flags);
  uint32_t CreateSurface(Y3DSurface* surface, void* data, uint32_t size, int8_t scaleShift, uint32_t flags);
  uint32_t CreateSurface(Y3DSurface* surface, const char* name, int8_t scaleShift, uint32_t flags);
  uint32_t CreateSurface(Y3DSurface* surface, const char16_t* name, int8_t scaleShift, uint32_t flags);
  uint32_t CreateSurface(Y2DSurfaceRGBA* surface, uint32_t width, uint32_t height, uint32_t flags);
  uint32_t CreateSurface(Y2DSurfaceRGBA* surface, void* data, uint32_t size, uint32_t flags);
  uint32_t CreateSurface(Y2DSurfaceRGBA* surface, const char* name, uint32_t flags);
  uint32_t CreateSurface(Y2DSurfaceRGBA* surface, const char16_t* name, uint32_t flags);
  // The texture the textured models read. Only a Y2DSurface in the drawing
  // surface's format is drawn from; anything else draws nothing.
  void BindTexture(Y2DSurface* surface) { texture = surface; }
  void BindTexture(Y2DSurfaceRGBA* surface);
  int32_t QueryTextureHandle() const { return -1; }  // textures need a 3D driver
  // Lights 0-7 (read by the model renderer); direction normalised.
  void UseLight(uint8_t index, bool on);
  void SetLightSource(uint8_t index, int32_t x, int32_t y, int32_t z, uint32_t a, uint32_t b, uint32_t c);
  void SetShading(uint32_t flags) { shading = flags; }
  void SetRenderSize(uint32_t size) { perspective = size; }
  // Projects a point with the display's perspective; out in pixels from the
  // centre. Answers the projection's divisor.
  int32_t CalculatePerspective(const YVECTOR3D* point, tagPOINT* out) const;
  // The world matrix (20.12) that Render applies: reset, then multiplied by
  // a translation, a rotation (4096 a turn) or a scale (16.16 factors).
  void WorldReset();
  void WorldTranslate(int32_t x, int32_t y, int32_t z);
  void WorldRotate(int32_t x, int32_t y, int32_t z);
  void WorldScale(int32_t x, int32_t y, int32_t z);
  // Draws the model into the drawing buffer with the world matrix and shading.
  void Render(Y3DSurface* model);
  // Drawing on the drawing buffer: a plain blit, keyed text, numbers, and a
  // fill whose colour's top byte is the opacity.
  int32_t BltFast(int32_t x, int32_t y, Y2DSurface* source, const tagRECT* rect);
  void DrawFont(int32_t x, int32_t y, Y2DSurface* font, const char* text, int32_t alignment);
  void DrawFont(int32_t x, int32_t y, Y2DSurface* font, const char16_t* text, int32_t alignment);
  void DrawFont(int32_t x, int32_t y, Y2DSurface* font, int32_t number, int32_t alignment);
  void FillRect(const tagRECT* rect, uint32_t colour);
  uint32_t GetWidth() const { return buffer.GetWidth(); }
  uint32_t GetHeight() const { return buffer.GetHeight(); }
  uint8_t GetSystemRotation() const { return systemOrientation; }
  // Video memory: 0 with two words, else an error code (1 on this console).
  uint32_t GetVideoMemory(uint32_t& a, uint32_t& b);

  // --- Screen wipes (ymod_dsp_wipe.cpp)
  // One frame of a transition on dst from the picture `from` to `to` at
  // progress 0..65536 (larger counts as 65536). from or to may be dst; a null
  // `to` is black, a null `from` is what dst shows. Kinds: 0-3 slide `to` in
  // from the right, left, bottom, top; 4 blocks in the 16 x 16 threshold
  // pattern at map (null: a spiral), blockSize pixels each (0 or below: the
  // larger side / 15); 5 pixelates `from`; 6 cross-fades; 7 takes `to` pixel
  // by pixel in the order of the threshold map at map, one byte per pixel of
  // dst row by row, whose size in bytes blockSize gives (below dst's width x
  // height, or no map: nothing happens). Kinds 4 and 7 with from == dst draw
  // only the thresholds reached since the last call (StartWipe restarts).
  void Wipe(Y2DSurface* dst, Y2DSurface* from, Y2DSurface* to, uint32_t progress, uint8_t kind, void* map,
            int32_t blockSize);
  void StartWipe(uint8_t kind, Y2DSurface* surface);  // arguments unread
  // Kind 0 fills the width x height map with random thresholds; other kinds
  // leave it.
  void MapScreenWipe(uint8_t* map, uint32_t width, uint32_t height, uint8_t kind);

  // Fields, in order.
  int32_t xStep;         // bytes in display memory from logical (x, y) to (x+1, y)
  int32_t yStep;         // ... to (x, y+1)
  uint32_t startOffset;  // byte offset of logical (0, 0)
  uint32_t width, height;                  // logical, after orientation
  uint32_t physicalWidth, physicalHeight;  // display memory, as the platform reports it
  uint8_t bitsPerPixel;
  YC_DISPLAYOBJ* platformDisplay;
  void* instance;
  ClassYLoaderBase* loaders[16];
  Y2DSurfaceBase** surfaces;  // surfaceCapacity slots, empty ones null
  Y2DSurface nativeSurface;   // in the display memory's type, when the buffer's differs
  Y2DSurfaceBase* texture;  // a Y2DSurface or a Y2DSurfaceRGBA
  tagRECT flipRect;
  ClassYDisplayListener* application;  // the framework class ClassYarv
  YCD* coreData;
  YLIGHTSOURCE* lights;  // eight
  void* gl;              // always null: the 3D driver is the null driver
  YRDR_BLITTABLE* blitTable;  // kernels of the drawing buffer's depth
  uint32_t palette[256];  // 0x00BBGGRR
  // The palette in one destination layout for conversions from 8 bits;
  // entry 256 is the video type it was made for, 0 when stale.
  uint32_t convertedPalette[257];
  int32_t worldMatrix[16];
  uint8_t* paletteLookup;  // 32768 entries by 15-bit key; null until first needed
  int32_t xSign, ySign;    // mirror signs of rotated surfaces, +1 or -1
  uint32_t physicalXStep;
  uint32_t physicalPitch;
  uint32_t wipeLevel;
  uint32_t perspective;
  uint32_t shading;
  uint32_t surfaceCapacity;
  uint8_t nativeType;  // video type of the display memory
  uint8_t bufferType;  // video type of the drawing buffer; 0 while closed
  uint8_t orientation;
  uint8_t systemOrientation;
  uint8_t paletteDirty;
  uint8_t axesSwapped;
  uint8_t glFixedPoint;
  uint8_t suspended;
  uint8_t surfacesRotated;
  Y2DSurface buffer;  // the drawing buffer
  Y2DSurface font;    // the internal font

 private:
  // The first loader slot holding loader (null: the first empty one), or null.
  ClassYLoaderBase** FindLoaderSlot(const ClassYLoaderBase* loader);
};

// The palette-lookup builder: without sourcePalette fills the 32768-entry
// table by 15-bit colour key, with it entries 0..count-1 for the source
// palette's colours. Index 0 is never chosen (entry 0 of a source table is 0).
void YDisplay_CreatePaletteLookup(const uint32_t* palette, uint8_t* table, const uint32_t* sourcePalette,
                                  uint16_t count);
// Rounds a texture side up to a power of two from 8 to 4096; larger stays.
void YDisplay_CheckSizePower2(uint32_t& side);
// 15-bit colour key of 0x00BBGGRR: the top five bits of red, green and blue.
constexpr uint32_t YDisplay_ColourKey15(uint32_t c) {
  return ((c & 0xFF) >> 3) | (((c >> 8) & 0xFF) >> 3) << 5 | (((c >> 16) & 0xFF) >> 3) << 10;
}

// Opening and flipping (ymod_dsp_open.cpp, ymod_dsp_flip.cpp).
class ClassYMemory;
// Open's mapping of ycDspOpen's results (ycExMapError, entry 0 for codes the
// table does not list).
extern const int32_t kYDisplayOpenErrors[5];
// Draws the internal font sheet into font (126 x 84 in the display's buffer
// type): 0, the Create result, 2 no memory, 1 when the packed sheet does not
// expand to exactly kInternalFontBytes.
uint32_t YDisplay_CreateInternalFont(ClassYDisplay* display, Y2DSurface* font, ClassYMemory* memory,
                                     uint32_t surfaceMemory, bool paletted);
// The same from any packed sheet (an engine LZW stream of 126 x 84 pixels at
// 4 bits): one whose declared or expanded size is not kInternalFontBytes is
// refused with 1.
uint32_t YDisplay_CreateFontFromSheet(ClassYDisplay* display, Y2DSurface* font, ClassYMemory* memory,
                                      uint32_t surfaceMemory, bool paletted, const uint8_t* packed,
                                      uint32_t packedSize);
// Copies width x height pixels between two strided pictures (steps in bytes,
// signed; bitsPerPixel 8, 16, 24 or 32). A null source zero-fills the
// destination. One of each side's steps must be the pixel size. The four
// sizes describe the pictures and are not read.
void ClassYDisplay_PixelCopy(void* dst, const void* src, int32_t dstXStep, int32_t dstYStep, int32_t srcXStep,
                             int32_t srcYStep, uint32_t width, uint32_t height, uint32_t dstWidth,
                             uint32_t dstHeight, uint32_t srcWidth, uint32_t srcHeight, uint8_t bitsPerPixel);
