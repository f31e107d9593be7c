// ClassGraphics: the game's one owner of pictures and its drawing service.
// ClassMain owns one by value, calls Init from its display start-up and
// publishes it as MAINDATA.graphics. The loading screen runs ScriptLoad(1..12)
// one step a frame, which fills the fonts, sprite sheet, pictures, keyboard
// pictures and the logo from the pack "res\gfx.ypk"; screens and entities
// then draw through the operations below, always into the surface they pass
// first (normally the display's drawing buffer, 320 x 240).
//
// Colours are 0x00BBGGRR (red in the low byte), as everywhere in the engine;
// every keyed picture uses the key 0xFF00FF. Flags are the surfaces' effect
// and alignment flags: 1 colour key, 8 opacity, 16 additive, 32 subtractive,
// 0x200 centre horizontally, 0x800 centre vertically.
//
// Sprites are addressed on the sheet by a linear position that wraps into
// bands: with W the sheet's width, the cell of (pos, rowY, w, h) has its top
// left corner at (pos mod W, rowY + (pos div W) * h). A negative position
// (a mirrored animation run past the sheet's left edge) names a cell starting
// left of column 0 on row rowY; the part outside the sheet is cut off.
#pragma once
#include <cstdint>

#include "foundation/yrect.h"
#include "foundation/ymod_file.h"
#include "graphics/ysurf_2d.h"
#include "graphics/ysurf_2drgba.h"
#include "loaders/ysurf_3d.h"

class ClassYDisplay;
struct MAINDATA;

class ClassGraphics {
 public:
  static constexpr uint32_t kFonts = 3;
  static constexpr uint32_t kColorKey = 0xFF00FF;
  static constexpr uint32_t kKeyboardWidth = 320;
  static constexpr uint32_t kKeyboardHeight = 96;
  static constexpr uint32_t kLayoutRows = 5;
  static constexpr uint32_t kLayoutColumns = 27;
  static constexpr uint32_t kTransitionFull = 24000;
  static constexpr uint32_t kTransitionStart = 0xFFFFFF;  // the elapsed value that starts it
  static constexpr uint32_t kOptionRowHeight = 18;
  // Entity type whose sprite the rain draws.
  static constexpr uint32_t kRainType = 227;

  ClassGraphics();
  ~ClassGraphics();
  ClassGraphics(const ClassGraphics&) = delete;
  ClassGraphics& operator=(const ClassGraphics&) = delete;

  // --- Set-up and loading
  void Init(ClassYDisplay* display, MAINDATA* data);  // also forgets the cached background
  // One loading step (1 to 12; the others do nothing): 1 done, 0 failed.
  uint32_t ScriptLoad(uint32_t step);
  // A picture or model from the pack that is open (steps 1 to 12): 1 built.
  uint32_t QuickLoadFileSurface(const char* name, Y2DSurface* surface);
  uint32_t QuickLoadFileSurface(const char* name, Y2DSurfaceRGBA* surface);
  uint32_t QuickLoadFileSurface(const char* name, Y3DSurface* surface);  // also sets up light 0
  // Opens the pack for one picture each; a pack that does not open changes
  // nothing. LoadBackGround keeps the last name and reads nothing for it again.
  void LoadBackGround(const char* name);
  void LoadBackDrop(const char* path, const char* name);    // pack: path + "res\gfx.ypk"
  void LoadBackSurface(const char* path, const char* name);
  void GetBackSurface(Y2DSurface*& out) { out = &backSurface; }
  void GetBackGround(Y2DSurface*& out) { out = &backGround; }

  // --- Fonts (index 0-2; any other answers 0 and draws nothing)
  int32_t GetFontHeight(uint32_t f);
  int32_t GetFontWidth(uint32_t f);  // the cell width of a 128-character strip
  int32_t GetFontWidth(uint32_t f, const char* text);
  int32_t GetFontWidth(uint32_t f, int32_t number);
  void SetFontVPadding(int32_t pixels);  // font 0, between lines

  // --- Drawing
  void Clear(Y2DSurface* dest, uint32_t colour);
  void DrawBar(Y2DSurface* dest, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
  void DrawAlphaBar(Y2DSurface* dest, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour,
                    uint32_t opacity);
  void ScreenAlpha(Y2DSurface* dest, uint32_t colour, uint32_t opacity);
  void DrawRectangle(Y2DSurface* dest, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
  void DrawLine(Y2DSurface* dest, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
  void DrawFont(Y2DSurface* dest, uint32_t f, int32_t x, int32_t y, const char* text);
  void DrawFont(Y2DSurface* dest, uint32_t f, int32_t x, int32_t y, int32_t number);
  void DrawFontColor(Y2DSurface* dest, uint32_t f, int32_t x, int32_t y, const char* text, uint32_t colour);
  void DrawFontColor(Y2DSurface* dest, uint32_t f, int32_t x, int32_t y, int32_t number, uint32_t colour);
  void DrawFontAlpha(Y2DSurface* dest, uint32_t f, int32_t x, int32_t y, const char* text, uint32_t opacity);
  void DrawFontAlpha(Y2DSurface* dest, uint32_t f, int32_t x, int32_t y, int32_t number, uint32_t opacity);
  void DrawFontFx(Y2DSurface* dest, uint32_t f, int32_t x, int32_t y, const char* text, int32_t flags,
                  uint32_t property);
  void DrawFontFx(Y2DSurface* dest, uint32_t f, int32_t x, int32_t y, int32_t number, int32_t flags,
                  uint32_t property);
  // The sheet cell tiled nx across (steps of w) and ny down (steps of h) from
  // (x, y); the colour key is always added to flags; property 128 unless given
  // (the opacity when flags hold 8).
  void DrawSprite(Y2DSurface* dest, int32_t x, int32_t y, int32_t pos, int32_t rowY, int32_t w, int32_t h,
                  int32_t nx, int32_t ny, int32_t flags, uint32_t property = 128);
  // 1 when the two tiled cells overlap on the sheet's collision mask. Single
  // tiles (all counts at most 1) are one test; otherwise every tile of the
  // first against every tile of the second.
  uint32_t CollideSprite(int32_t x1, int32_t y1, int32_t pos1, int32_t rowY1, int32_t w1, int32_t h1, int32_t nx1,
                         int32_t ny1, int32_t x2, int32_t y2, int32_t pos2, int32_t rowY2, int32_t w2, int32_t h2,
                         int32_t nx2, int32_t ny2);
  void DrawOptionText(Y2DSurface* dest, int32_t x, int32_t y, uint32_t row, uint32_t opacity, bool centred);
  void DrawBackGround(Y2DSurface* dest, int32_t x, int32_t y);  // the 320 x 240 window at (x, y)
  void DrawBackDrop(Y2DSurface* dest);
  void DrawBackSurface(Y2DSurface* dest);
  void CaptureBackDrop(Y2DSurface* source);
  void DrawEndPicture(Y2DSurface* dest, uint32_t opacity);  // above 255: opaque
  void DrawMapStatus(Y2DSurface* dest, int32_t y);          // its bottom at y
  void DrawYarvBanner(Y2DSurface* dest, int32_t y);
  int32_t GetYarvBannerHeight();
  // The turning logo, angle in 1/4096 of a turn; 0 draws nothing.
  void DrawLogo(Y2DSurface* dest, uint32_t angle, int32_t y);
  // The back surface dropping in from above and bouncing: elapsed 0xFFFFFF
  // starts it; 1 once it has come to rest (after the sixteenth bounce).
  uint32_t Transition(Y2DSurface* dest, uint32_t elapsed);
  void DrawRain(Y2DSurface* dest, uint32_t phase, int32_t scrollX, int32_t scrollY);
  void SetClipper(Y2DSurface* dest, const tagRECT* rect);
  void DrawTitlename(Y2DSurface* dest, int32_t x, int32_t y, bool centred);
  // The top of the band at the bottom of "title.bmp" that holds the title's
  // caption (its white line included); the message line covers it.
  int32_t CaptionTop();
  void DrawControls(Y2DSurface* dest, int32_t y);
  void ShowFPS(Y2DSurface* dest, uint32_t fps, uint32_t hundredths);
  void UpdateSidebars(uint32_t value);

  // --- On-screen keyboard pictures (game/kbpics.cpp)
  // Builds keyboard[0] (lower case) and keyboard[1] (upper case) from
  // "kbkey.png" in the open pack: loading step 6.
  uint32_t BuildKeyboards();
  // One nine-slice key face into picture; rect's bottom moves down by the key
  // image's extra height.
  void DrawKBKey(Y2DSurface* picture, Y2DSurfaceRGBA* key, tagRECT* rect);
  // The label of the key over (column, row) of layout 0 or 1.
  void DrawKBChar(Y2DSurface* dest, uint32_t column, uint32_t row, uint32_t layout, uint32_t slide, bool atTop,
                  bool highlight);
  // Picture layout & 1, its top slid in from the bottom by slide (0-250).
  void DrawKeyboard(Y2DSurface* dest, uint32_t slide, uint32_t layout);
  static const uint8_t kblayout1[kLayoutRows][kLayoutColumns];
  static const uint8_t kblayout2[kLayoutRows][kLayoutColumns];
  // The glyph a key code is labelled with in layout 0 or 1.
  static uint8_t KBGlyph(uint8_t code, uint32_t layout);

  // The logo's pose at an angle: model-space offset, uniform 16.16 scale and
  // the turn, as DrawLogo applies them.
  struct LOGOPOSE {
    int32_t x, y;
    int32_t scale;
    int32_t turnX, turnY;
  };
  static LOGOPOSE LogoPose(uint32_t angle);

  // Fields, in order.
  MAINDATA* data;
  ClassYDisplay* display;
  ClassYFile file;  // the graphics pack during loading steps 1 to 12
  Y2DSurface backSurface;
  Y2DSurface backDrop;
  Y2DSurface backGround;
  Y2DSurface keyboard[2];
  Y2DSurface font[kFonts];
  Y2DSurface optionsText;
  Y2DSurface sheet;
  Y2DSurface controls;
  Y2DSurface mapStatus;
  Y2DSurface endPicture;
  Y2DSurface spare[2];
  Y2DSurfaceRGBA titleName;
  Y2DSurfaceRGBA banner;
  Y3DSurface logo;
  char backGroundName[64];
  int32_t transitionSpeed;
  uint32_t transitionPos;
  uint32_t transitionBounces;
  // Folder in front of "res\gfx.ypk" for the loading steps and LoadBackGround
  // (the current folder when empty); tests point it at their own pack.
  const char* packFolder;

 private:
  Y2DSurface* Font(uint32_t f) { return f < kFonts ? &font[f] : nullptr; }
  // The pack's file name under folder into path (YC_MAXPATH); false when too long.
  static bool PackPath(const char* folder, char* path);
  // Opens the pack under folder; a failure is told with its consequence.
  bool OpenPack(ClassYFile& pack, const char* folder, const char* consequence);
  // The named entry of pack built into surface by the display's readers: 1
  // built. A failure is told, naming the pack, the entry and the consequence.
  template <typename Surface>
  uint32_t LoadEntry(ClassYFile& pack, const char* packPath, const char* name, Surface* surface,
                     const char* consequence);
  // Reads the named entry into bytes (a block the caller frees); false,
  // told, when it cannot be had.
  static bool ReadEntry(ClassYFile& pack, const char* packPath, const char* name, uint8_t*& bytes, uint32_t& size,
                        const char* consequence);
  void LoadPicture(const char* folder, const char* name, Y2DSurface* surface);
  // The sheet rectangle of a cell and how far right of the drawing position
  // it starts (a cut-off left part); false when nothing of it is on the sheet.
  bool SheetCell(int32_t pos, int32_t rowY, int32_t w, int32_t h, tagRECT& rect, int32_t& shift);
  void DrawTitleNotice();
};
