/*
 * Loads the game's pictures, fonts, sprite sheet and 3D logo out of a pack file and draws with
 * them into whatever surface each call names. Loading runs PackPath, then OpenPack, then
 * ReadEntry, then LoadEntry, which hands the bytes to the display's surface readers; every failure
 * is told through GameReport_Data with the pack path, the entry and a consequence text.
 * ScriptLoad's step 1 must open the shared file before steps 2 to 11 read from it, and step 12
 * closes it, while LoadPicture and LoadBackGround open a pack of their own each time. Drawing
 * helpers return without effect on a null destination, sprites are placed through SheetCell, and
 * Transition keeps its motion in three fields between calls.
 */
#include "game/graphics.h"

#include <cstdio>
#include <cstring>

#include "foundation/ymod_memory.h"
#include "game/maindata.h"
#include "game/report.h"
#include "graphics/ymod_dsp.h"

namespace {

// PackPath joins folder and this name with nothing between, so a non-empty folder needs its own
// trailing separator.
constexpr const char* kPackName = "res\\gfx.ypk";
// LoadBackGround compares each loaded name with this one and then lays the notice over that
// picture.
constexpr const char* kTitlePicture = "title.bmp";
// Text DrawTitleNotice writes in font 2, centred in the caption band.
constexpr const char* kTitleNotice = "Vostrel - an island adventure";
// What a failed load means, in the lines that tell of it.
constexpr const char* kStepFails = "a loading step fails";

// How the lines name an entry.
struct EntryText {
  // snprintf cuts the quoted name to fit the 96 bytes with their terminator, so a report may show
  // a shortened entry name.
  char text[96];
  explicit EntryText(const char* name) { std::snprintf(text, sizeof text, "entry \"%s\"", name); }
};

// Colour-key and opacity flags of the drawing layer.
constexpr int32_t kKey = 1;
// With this flag the property argument gives the opacity, as DrawAlphaBar and ScreenAlpha pass it.
constexpr int32_t kOpacity = 8;
constexpr int32_t kColorize = 7;
// Colour key together with opacity (1 | 8), used for the option text and for alpha font drawing.
constexpr int32_t kKeyOpacity = 9;

}  // namespace

// packFolder starts empty, so the pack is looked for as res\gfx.ypk relative to the current
// folder.
ClassGraphics::ClassGraphics()
    : data(nullptr),
      display(nullptr),
      backGroundName{},
      transitionSpeed(0),
      transitionPos(0),
      transitionBounces(0),
      packFolder("") {}

ClassGraphics::~ClassGraphics() = default;

// Must run before loading or drawing that needs display or data: LoadEntry, LoadBackGround and
// DrawRain return without work while those are null.
void ClassGraphics::Init(ClassYDisplay* d, MAINDATA* shared) {
  display = d;
  data = shared;
  // Emptying the cached name makes the next LoadBackGround read even a name it has read before.
  backGroundName[0] = 0;
}

// --- Loading ------------------------------------------------------------------

bool ClassGraphics::PackPath(const char* folder, char* path) {
  // A null folder counts as empty. snprintf answers the length the whole text would need, so an n
  // at or above YC_MAXPATH means the path was cut short.
  const int n = std::snprintf(path, YC_MAXPATH, "%s%s", folder != nullptr ? folder : "", kPackName);
  return n >= 0 && n < YC_MAXPATH;
}

bool ClassGraphics::OpenPack(ClassYFile& pack, const char* folder, const char* consequence) {
  char path[YC_MAXPATH];
  const bool named = PackPath(folder, path);
  // A non-zero answer from Open counts as opened.
  if (named && pack.Open(path, 1) != 0) return true;  // the game only ever reads its packs
  // A path that was too long is never opened, and the report then names only the pack file.
  GameReport_Data(named ? path : kPackName, nullptr, GAMEDATA_NOT_OPEN, consequence);
  return false;
}

// Both outputs are cleared first, so every false return leaves bytes null.
bool ClassGraphics::ReadEntry(ClassYFile& pack, const char* packPath, const char* name, uint8_t*& bytes,
                              uint32_t& size, const char* consequence) {
  const EntryText entry(name);
  bytes = nullptr;
  size = 0;
  uint32_t index = 0;
  // A missing entry is reported with the fault GameReport_LookupFault reads from the pack.
  if (!pack.PackSearchFile(name, index)) {
    GameReport_Data(packPath, entry.text, GameReport_LookupFault(pack), consequence);
    return false;
  }
  const uint32_t read = pack.PackGetFileData(bytes, size, index);
  // Any answer other than YPK_OK is a failure; bytes is nulled again so the caller has nothing to
  // build from.
  if (read != YPK_OK) {
    bytes = nullptr;
    GameReport_Data(packPath, entry.text, GameReport_ReadFault(pack, read), consequence);
    return false;
  }
  return true;
}

// Returns 0 without a report when display, surface or name is null; every later failure is
// reported with the consequence text.
template <typename Surface>
uint32_t ClassGraphics::LoadEntry(ClassYFile& pack, const char* packPath, const char* name, Surface* surface,
                                  const char* consequence) {
  if (display == nullptr || surface == nullptr || name == nullptr) return 0;
  uint32_t size;
  uint8_t* read = nullptr;
  if (!ReadEntry(pack, packPath, name, read, size, consequence)) return 0;
  YMemoryBlock<uint8_t> bytes;
  // ReadEntry leaves freeing the block to the caller, and here that is left to the YMemoryBlock
  // holding it.
  bytes.Reset(read);
  // CreateSurface answers 0 on success; any other answer, or a null block, is reported as unusable
  // data.
  if (bytes.Get() != nullptr && display->CreateSurface(surface, bytes.Get(), size, 0) == 0) return 1;
  GameReport_Data(packPath, EntryText(name).text, GAMEDATA_UNUSABLE, consequence);
  return 0;
}

uint32_t ClassGraphics::QuickLoadFileSurface(const char* name, Y2DSurface* surface) {
  char path[YC_MAXPATH];
  // PackPath's answer is dropped: the path serves only the reports, since reading uses the file
  // step 1 opened.
  PackPath(packFolder, path);
  return LoadEntry(file, path, name, surface, kStepFails);
}

uint32_t ClassGraphics::QuickLoadFileSurface(const char* name, Y2DSurfaceRGBA* surface) {
  char path[YC_MAXPATH];
  PackPath(packFolder, path);
  return LoadEntry(file, path, name, surface, kStepFails);
}

// Kept apart from LoadEntry because a model takes other CreateSurface arguments, and once it is
// built light 0 is set up and switched on.
uint32_t ClassGraphics::QuickLoadFileSurface(const char* name, Y3DSurface* surface) {
  if (display == nullptr || surface == nullptr || name == nullptr) return 0;
  char path[YC_MAXPATH];
  PackPath(packFolder, path);
  uint32_t size;
  uint8_t* read = nullptr;
  if (!ReadEntry(file, path, name, read, size, kStepFails)) return 0;
  YMemoryBlock<uint8_t> bytes;
  bytes.Reset(read);
  if (bytes.Get() == nullptr || display->CreateSurface(surface, bytes.Get(), size, int8_t(-3), 1024) != 0) {
    GameReport_Data(path, EntryText(name).text, GAMEDATA_UNUSABLE, kStepFails);
    return 0;
  }
  display->SetLightSource(0, -2048, -4096, -4096, 0xFFFFFF, 0x202020, 0);
  display->UseLight(0, true);
  return 1;
}

// Steps 3, 9 and any number outside 1 to 12 fall to default and succeed without doing anything. A
// step answers 0 at its first failed load; surfaces it built before then stay built.
uint32_t ClassGraphics::ScriptLoad(uint32_t step) {
  switch (step) {
    case 1:
      return OpenPack(file, packFolder, "the game's pictures cannot be loaded") ? 1 : 0;
    case 2:
      return QuickLoadFileSurface("logo.bmp", &backDrop);
    case 4:
      if (!QuickLoadFileSurface("yarvlogo.3ds", &logo)) return 0;
      if (!QuickLoadFileSurface("yarvbanner.png", &banner)) return 0;
      // The back surface is created empty at 320 x 240 rather than loaded; LoadBackSurface and
      // Transition use it later.
      if (display == nullptr || display->CreateSurface(&backSurface, 320, 240, 0) != 0) return 0;
      backSurface.SetColorKey(kColorKey);
      return 1;
    case 5: {
      static const char* const kNames[kFonts] = {"font.bmp", "valuefont.bmp", "keyfont.bmp"};
      // All three font pictures are loaded before any is built, so one missing picture leaves none
      // of them built.
      for (uint32_t i = 0; i < kFonts; ++i)
        if (!QuickLoadFileSurface(kNames[i], &font[i])) return 0;
      for (uint32_t i = 0; i < kFonts; ++i) {
        // Every font covers character codes 0 to 127, matching the 128 cells GetFontWidth divides
        // by.
        font[i].SetFontCharacters(0, 127);
        font[i].BuildFont(i != 0, kColorKey);  // 0: a grid of 128 cells; 1, 2: marked runs
      }
      return 1;
    }
    case 6:
      return BuildKeyboards();
    case 7:
      if (!QuickLoadFileSurface("optionstxt.bmp", &optionsText)) return 0;
      optionsText.SetColorKey(kColorKey);
      return 1;
    case 8:
      // The sheet gets its table mask here; CollideSprite later passes the sheet itself to
      // Intersect.
      if (!QuickLoadFileSurface("sheet.bmp", &sheet)) return 0;
      sheet.SetColorKey(kColorKey);
      sheet.BuildTableMask(0);  // every pixel but the key is solid
      return 1;
    case 10:
      if (!QuickLoadFileSurface("mapstatus.bmp", &mapStatus)) return 0;
      mapStatus.SetColorKey(kColorKey);
      return 1;
    case 11:
      return QuickLoadFileSurface("endpicture.bmp", &endPicture);
    case 12:
      // Step 12 closes the pack that steps 2 to 11 read from.
      file.Close();
      return 1;
    default:
      return 1;
  }
}

// path is built only for the report; OpenPack builds its own path from the same folder.
void ClassGraphics::LoadPicture(const char* folder, const char* name, Y2DSurface* surface) {
  // A pack of its own: the loading steps' pack stays open if it is.
  ClassYFile pack;
  static const char* const kKept = "the old picture stays";
  char path[YC_MAXPATH];
  PackPath(folder, path);  // a name too long fails to open, and is told there
  if (display == nullptr || name == nullptr || !OpenPack(pack, folder, kKept)) return;
  // The answer is dropped because any failure has already been reported with kKept.
  LoadEntry(pack, path, name, surface, kKept);
  pack.Close();
}

void ClassGraphics::LoadBackGround(const char* name) {
  // The cached name is checked before anything is opened, so asking again for the current
  // background costs one string compare.
  if (name == nullptr || std::strcmp(name, backGroundName) == 0) return;
  ClassYFile pack;
  static const char* const kKept = "the old background stays";
  char path[YC_MAXPATH];
  PackPath(packFolder, path);
  // Returning here leaves backGroundName unchanged, so a pack that would not open is tried again
  // on the next call with the same name.
  if (display == nullptr || !OpenPack(pack, packFolder, kKept)) return;
  LoadEntry(pack, path, name, &backGround, kKept);  // a missing picture leaves the old one
  // The notice is drawn over the background each time the title picture's name is loaded.
  if (std::strcmp(name, kTitlePicture) == 0) DrawTitleNotice();
  pack.Close();
  // Cached even when the picture was missing: the same name is not read again.
  std::snprintf(backGroundName, sizeof backGroundName, "%s", name);
}

// With font 2 eight pixels high: 240 - (40 >> 2) - 2 = 228, which leaves 12 rows for the band.
int32_t ClassGraphics::CaptionTop() { return 240 - ((GetFontHeight(2) * 5) >> 2) - 2; }

void ClassGraphics::DrawTitleNotice() {
  // The band starts 2 pixels below CaptionTop because the 2-pixel white line above it belongs to
  // the caption too.
  const int32_t top = CaptionTop() + 2;
  tagRECT band = {0, top, 320, 240};
  // Black at opacity 128 darkens the picture under the caption rather than hiding it.
  backGround.FillRect(&band, 0x000000, kOpacity, 128);
  tagRECT line = {0, top - 2, 320, top};
  backGround.FillRect(&line, 0xFFFFFF, kOpacity, 128);
  font[2].SetFontPadding(1, 0);
  // By the header's flag list, 0xA11 centres both ways with additive drawing and the colour key;
  // the text centre is x 160, halfway down the band.
  backGround.DrawFont(160, top + (240 - top) / 2, &font[2], kTitleNotice, 0xA11, 0);
  // Padding is set back to 0 whatever it was before, since font 2 is shared with every other
  // caller.
  font[2].SetFontPadding(0, 0);
}

void ClassGraphics::LoadBackDrop(const char* path, const char* name) { LoadPicture(path, name, &backDrop); }

void ClassGraphics::LoadBackSurface(const char* path, const char* name) { LoadPicture(path, name, &backSurface); }

// --- Fonts --------------------------------------------------------------------

int32_t ClassGraphics::GetFontHeight(uint32_t f) {
  Y2DSurface* s = Font(f);
  return s != nullptr ? static_cast<int32_t>(s->GetHeight()) : 0;
}

int32_t ClassGraphics::GetFontWidth(uint32_t f) {
  Y2DSurface* s = Font(f);
  // Assumes a 128-cell strip: a 1024-pixel-wide font picture gives 8.
  return s != nullptr ? static_cast<int32_t>(s->GetWidth() / 128) : 0;
}

int32_t ClassGraphics::GetFontWidth(uint32_t f, const char* text) {
  Y2DSurface* s = Font(f);
  return s != nullptr ? s->GetFontWidth(text) : 0;
}

int32_t ClassGraphics::GetFontWidth(uint32_t f, int32_t number) {
  char text[16];
  // 16 bytes hold any int32 in decimal with its sign, at most 11 characters.
  std::snprintf(text, sizeof text, "%d", static_cast<int>(number));
  return GetFontWidth(f, text);
}

void ClassGraphics::SetFontVPadding(int32_t pixels) { font[0].SetFontPadding(0, pixels); }

// --- Drawing ------------------------------------------------------------------

void ClassGraphics::Clear(Y2DSurface* dest, uint32_t colour) {
  if (dest != nullptr) dest->FillRect(nullptr, colour, 0, 0);
}

void ClassGraphics::DrawBar(Y2DSurface* dest, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
  if (dest == nullptr) return;
  const tagRECT r = {x1, y1, x2, y2};
  dest->FillRect(&r, colour, 0, 0);
}

void ClassGraphics::DrawAlphaBar(Y2DSurface* dest, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour,
                                 uint32_t opacity) {
  if (dest == nullptr) return;
  const tagRECT r = {x1, y1, x2, y2};
  dest->FillRect(&r, colour, kOpacity, opacity);
}

void ClassGraphics::ScreenAlpha(Y2DSurface* dest, uint32_t colour, uint32_t opacity) {
  if (dest != nullptr) dest->FillRect(nullptr, colour, kOpacity, opacity);
}

void ClassGraphics::DrawRectangle(Y2DSurface* dest, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                  uint32_t colour) {
  if (dest == nullptr) return;
  const tagRECT r = {x1, y1, x2, y2};
  dest->DrawRect(&r, colour, 0, 0);
}

void ClassGraphics::DrawLine(Y2DSurface* dest, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
  if (dest != nullptr) dest->DrawLine(x1, y1, x2, y2, colour, 0, 0);
}

void ClassGraphics::DrawFontFx(Y2DSurface* dest, uint32_t f, int32_t x, int32_t y, const char* text, int32_t flags,
                               uint32_t property) {
  Y2DSurface* s = Font(f);
  if (dest != nullptr && s != nullptr && text != nullptr) dest->DrawFont(x, y, s, text, flags, property);
}

void ClassGraphics::DrawFontFx(Y2DSurface* dest, uint32_t f, int32_t x, int32_t y, int32_t number, int32_t flags,
                               uint32_t property) {
  Y2DSurface* s = Font(f);
  if (dest != nullptr && s != nullptr) dest->DrawFont(x, y, s, number, flags, property);
}

void ClassGraphics::DrawFont(Y2DSurface* dest, uint32_t f, int32_t x, int32_t y, const char* text) {
  // Plain text is drawn keyed with no further effect; the colour and alpha forms below differ only
  // in flags and property.
  DrawFontFx(dest, f, x, y, text, kKey, 0);
}
void ClassGraphics::DrawFont(Y2DSurface* dest, uint32_t f, int32_t x, int32_t y, int32_t number) {
  DrawFontFx(dest, f, x, y, number, kKey, 0);
}
void ClassGraphics::DrawFontColor(Y2DSurface* dest, uint32_t f, int32_t x, int32_t y, const char* text,
                                  uint32_t colour) {
  DrawFontFx(dest, f, x, y, text, kColorize, colour);
}
void ClassGraphics::DrawFontColor(Y2DSurface* dest, uint32_t f, int32_t x, int32_t y, int32_t number,
                                  uint32_t colour) {
  DrawFontFx(dest, f, x, y, number, kColorize, colour);
}
void ClassGraphics::DrawFontAlpha(Y2DSurface* dest, uint32_t f, int32_t x, int32_t y, const char* text,
                                  uint32_t opacity) {
  DrawFontFx(dest, f, x, y, text, kKeyOpacity, opacity);
}
void ClassGraphics::DrawFontAlpha(Y2DSurface* dest, uint32_t f, int32_t x, int32_t y, int32_t number,
                                  uint32_t opacity) {
  DrawFontFx(dest, f, x, y, number, kKeyOpacity, opacity);
}

// 64-bit arithmetic keeps pos / width * h and left + w from overflowing before the range check.
// Example: width 256, pos 300, rowY 16, h 24 gives left 44 and top 40, so the rect is (44, 40, 44
// + w, 64).
bool ClassGraphics::SheetCell(int32_t pos, int32_t rowY, int32_t w, int32_t h, tagRECT& rect, int32_t& shift) {
  const int64_t sheetWidth = sheet.GetWidth();
  if (sheetWidth == 0 || w <= 0 || h <= 0) return false;  // no sheet: no division by its width
  int64_t left, top;
  shift = 0;
  if (pos >= 0) {
    left = pos % sheetWidth;
    top = rowY + (pos / sheetWidth) * h;
  } else {
    // Left of the sheet: keep the part from column 0 on, drawn further right.
    if (static_cast<int64_t>(pos) + w <= 0) return false;
    left = 0;
    // Example: pos -5 with w 16 keeps 11 columns from column 0 and draws them 5 pixels right of
    // the drawing position.
    shift = -pos;
    w += pos;
    top = rowY;
  }
  // Only the top must lie inside the sheet's height; right and bottom are not compared with the
  // sheet's size.
  if (top < 0 || top >= static_cast<int64_t>(sheet.GetHeight())) return false;
  rect.left = static_cast<int32_t>(left);
  rect.top = static_cast<int32_t>(top);
  rect.right = static_cast<int32_t>(left + w);
  rect.bottom = static_cast<int32_t>(top + h);
  return true;
}

void ClassGraphics::DrawSprite(Y2DSurface* dest, int32_t x, int32_t y, int32_t pos, int32_t rowY, int32_t w,
                               int32_t h, int32_t nx, int32_t ny, int32_t flags, uint32_t property) {
  tagRECT cell;
  int32_t shift;
  // Zero or negative tile counts, a null destination or a cell off the sheet draw nothing.
  if (dest == nullptr || nx <= 0 || ny <= 0 || !SheetCell(pos, rowY, w, h, cell, shift)) return;
  // Every tile reuses the same sheet cell; shift moves all of them right when the cell was cut on
  // the left.
  for (int32_t row = 0; row < ny; ++row)
    for (int32_t column = 0; column < nx; ++column)
      dest->BltFast(x + shift + column * w, y + row * h, &sheet, &cell, flags | kKey, property);
}

uint32_t ClassGraphics::CollideSprite(int32_t x1, int32_t y1, int32_t pos1, int32_t rowY1, int32_t w1, int32_t h1,
                                      int32_t nx1, int32_t ny1, int32_t x2, int32_t y2, int32_t pos2, int32_t rowY2,
                                      int32_t w2, int32_t h2, int32_t nx2, int32_t ny2) {
  tagRECT a, b;
  int32_t shiftA, shiftB;
  // A cell off the sheet on either side counts as no collision.
  if (!SheetCell(pos1, rowY1, w1, h1, a, shiftA) || !SheetCell(pos2, rowY2, w2, h2, b, shiftB)) return 0;
  // When every count is at most 1, including 0 or negative counts, one test is made at the base
  // positions.
  if (nx1 <= 1 && nx2 <= 1 && ny1 <= 1 && ny2 <= 1)
    return sheet.Intersect(x1 + shiftA, y1, &a, x2 + shiftB, y2, &b, &sheet, nullptr) ? 1 : 0;
  // In the tiled case the first overlapping pair answers 1; a count of 0 on either side leaves the
  // loops empty and answers 0. The cost is up to nx1 * ny1 * nx2 * ny2 tests.
  for (int32_t r1 = 0; r1 < ny1; ++r1)
    for (int32_t c1 = 0; c1 < nx1; ++c1)
      for (int32_t r2 = 0; r2 < ny2; ++r2)
        for (int32_t c2 = 0; c2 < nx2; ++c2)
          if (sheet.Intersect(x1 + shiftA + c1 * w1, y1 + r1 * h1, &a, x2 + shiftB + c2 * w2, y2 + r2 * h2, &b,
                              &sheet, nullptr))
            return 1;
  return 0;
}

void ClassGraphics::DrawOptionText(Y2DSurface* dest, int32_t x, int32_t y, uint32_t row, uint32_t opacity,
                                   bool centred) {
  if (dest == nullptr) return;
  const int32_t width = static_cast<int32_t>(optionsText.GetWidth());
  // 64-bit so a large row cannot wrap to a small offset; rows at or past the picture's height draw
  // nothing. Example: row 3 takes pixels 54 to 72.
  const int64_t top = static_cast<int64_t>(row) * kOptionRowHeight;
  if (top >= optionsText.GetHeight()) return;
  const tagRECT r = {0, static_cast<int32_t>(top), width, static_cast<int32_t>(top + kOptionRowHeight)};
  // The 86-pixel offset is added after centring, so a centred band has its middle 86 pixels right
  // of x.
  dest->BltFast((centred ? x - width / 2 : x) + 86, y, &optionsText, &r, kKeyOpacity, opacity);
}

void ClassGraphics::DrawBackGround(Y2DSurface* dest, int32_t x, int32_t y) {
  if (dest == nullptr) return;
  // x and y pick the source window inside the background; it always lands at the destination's top
  // left.
  const tagRECT r = {x, y, x + 320, y + 240};
  dest->BltFast(0, 0, &backGround, &r, 0, 0);
}

void ClassGraphics::DrawBackDrop(Y2DSurface* dest) {
  if (dest != nullptr) dest->BltFast(0, 0, &backDrop, nullptr, 0, 0);
}

void ClassGraphics::DrawBackSurface(Y2DSurface* dest) {
  if (dest != nullptr) dest->BltFast(0, 0, &backSurface, nullptr, 0, 0);
}

void ClassGraphics::CaptureBackDrop(Y2DSurface* source) {
  // Copies the source into backDrop, so a later DrawBackDrop shows that frame.
  if (source != nullptr) backDrop.BltFast(0, 0, source, nullptr, 0, 0);
}

void ClassGraphics::DrawEndPicture(Y2DSurface* dest, uint32_t opacity) {
  if (dest == nullptr) return;
  // Centred on (160, 120), the middle of a 320 x 240 screen.
  const int32_t x = 160 - static_cast<int32_t>(endPicture.GetWidth()) / 2;
  const int32_t y = 120 - static_cast<int32_t>(endPicture.GetHeight()) / 2;
  // Above 255 no flags are given at all, so the picture is copied with no opacity effect.
  if (opacity > 255)
    dest->BltFast(x, y, &endPicture, nullptr, 0, 0);
  else
    dest->BltFast(x, y, &endPicture, nullptr, kOpacity, opacity);
}

void ClassGraphics::DrawMapStatus(Y2DSurface* dest, int32_t y) {
  if (dest == nullptr) return;
  // Centred horizontally, with its bottom edge at y.
  dest->BltFast(160 - static_cast<int32_t>(mapStatus.GetWidth()) / 2, y - static_cast<int32_t>(mapStatus.GetHeight()),
                &mapStatus, nullptr, kKey, 0);
}

void ClassGraphics::DrawYarvBanner(Y2DSurface* dest, int32_t y) {
  if (dest == nullptr) return;
  dest->BltFast(160 - static_cast<int32_t>(banner.GetWidth()) / 2, y, &banner, nullptr, 0, 255);
}

int32_t ClassGraphics::GetYarvBannerHeight() { return static_cast<int32_t>(banner.GetHeight()); }

ClassGraphics::LOGOPOSE ClassGraphics::LogoPose(uint32_t angle) {
  // Only the low 16 bits of the angle count.
  const int32_t turn = static_cast<int32_t>(angle & 0xFFFF);
  const int32_t d = turn - 2048;
  int32_t a = 0;
  // Within 512 of 2048 the pose stays flat with a = 0; outside, a is the signed distance past that
  // zone's edge, since turn - 2560 = d - 512 and turn - 1536 = d + 512.
  if (d >= 512 || d <= -512) a = d >= 0 ? turn - 2560 : turn - 1536;
  const int32_t size = a < 0 ? -a : a;
  LOGOPOSE pose;
  pose.x = a * 80 / 32;
  pose.y = -(size / 2);
  // Example: angle 3072 gives d 1024, a 512, x 1280, y -256, scale 65536 - 21504 = 44032 and turnY
  // 1024 * 1024 / 512 - 384 = 1664; angle 2048 gives x 0, y 0, scale 0x10000 and turnY -384.
  pose.scale = 0x10000 - size * 42;
  pose.turnX = 3512;
  pose.turnY = (size + 512) * d / 512 - 384;
  return pose;
}

void ClassGraphics::DrawLogo(Y2DSurface* dest, uint32_t angle, int32_t y) {
  // Angle 0 and a logo with zero polygonCapacity are skipped.
  if (dest == nullptr || angle == 0 || logo.polygonCapacity == 0) return;
  const LOGOPOSE pose = LogoPose(angle);
  // The pose is applied after Reset as translate, then scale, then rotate.
  logo.Reset();
  logo.Translate(pose.x, pose.y, 0);
  logo.Scale(pose.scale, pose.scale, pose.scale);
  logo.Rotate(pose.turnX, pose.turnY, 0);
  dest->Render(0, y, &logo, 0x80000200, 0);
}

uint32_t ClassGraphics::Transition(Y2DSurface* dest, uint32_t elapsed) {
  // The start value does not move anything: the back surface is drawn at position 0, one full
  // height above the destination.
  if (elapsed == kTransitionStart) {
    transitionSpeed = 1;
    transitionPos = 0;
    transitionBounces = 0;
  } else {
    int32_t position = static_cast<int32_t>(transitionPos);
    // One step per elapsed millisecond: speed grows by 1, then moves the position. From the start,
    // after n steps the position is n(n + 3) / 2, so the first bounce comes at step 218 (218 * 221
    // / 2 = 24089).
    for (uint32_t ms = 0; ms < elapsed; ++ms) {
      transitionSpeed += 1;
      position += transitionSpeed;
      if (position >= static_cast<int32_t>(kTransitionFull)) {
        ++transitionBounces;
        // A bounce reverses the speed at half its size and puts the position just under full.
        transitionSpeed = -(transitionSpeed / 2);
        position = kTransitionFull - 1;
      }
    }
    transitionPos = static_cast<uint32_t>(position);
  }
  // After the sixteenth bounce the position is pinned to full, and every later call answers 1
  // until a new start.
  const bool rest = transitionBounces > 15;
  if (rest) transitionPos = kTransitionFull;
  if (dest != nullptr) {
    const int64_t h = dest->GetHeight();
    // The offset is h * pos / 24000 - h, so -h at 0 and 0 at full; with h 240 and pos 12000 the
    // surface is drawn at y -120.
    dest->BltFast(0, static_cast<int32_t>(h * transitionPos / kTransitionFull - h), &backSurface, nullptr, 0, 0);
  }
  return rest ? 1 : 0;
}

void ClassGraphics::DrawRain(Y2DSurface* dest, uint32_t phase, int32_t scrollX, int32_t scrollY) {
  // data is needed for the rain's entity entry; both null checks end the call without drawing.
  if (dest == nullptr || data == nullptr) return;
  const ENTITYINFO& drop = data->entityInfo[kRainType];
  // Coordinates are in 1/256 pixel: the wraps are 320 and 384 pixels, and the folds act left of -8
  // and below 336 pixels.
  constexpr int64_t kWrapX = 81920, kWrapY = 98304;
  // 8 groups of 14 drops; in each group exactly two values of j meet (j + k) % 7 == 0 and are
  // skipped, so 96 drops are drawn.
  for (int32_t k = 0; k < 8; ++k) {
    const int32_t q = k % 4;
    int32_t u = -(k % 8) - 2 * (k % 2);
    const int64_t base = 48 * k * 256;
    for (int32_t j = 0; j < 14; ++j, u += 8) {
      const int32_t s = j % 2;
      // v rises with phase, so each phase unit moves a drop 48/256 pixel left and 96/256 pixel
      // down.
      const int64_t v = (phase % 65536) + (q + 16 * s) * 4;
      int64_t x = static_cast<int64_t>(u - 14 * s) * 1024 - 48 * v - scrollX;
      // scrollY is reduced modulo the wrap and one wrap is added, so y is positive before folding.
      int64_t y = base + 96 * v - (scrollY % kWrapY) + kWrapY;
      // The wraps in one step each: whole screens left and below fold back.
      if (x < -2048) x += ((-2048 - x + kWrapX - 1) / kWrapX) * kWrapX;
      if (y > 86016) y -= ((y - 86016 + kWrapY - 1) / kWrapY) * kWrapY;
      if ((j + k) % 7 == 0) continue;
      // Each drop is one tile drawn with flags 0; DrawSprite adds the colour key, and the property
      // is the default 128.
      DrawSprite(dest, static_cast<int32_t>(x >> 8), static_cast<int32_t>(y >> 8), drop.sheetX, drop.sheetY,
                 drop.width, drop.height, 1, 1, 0);
    }
  }
}

void ClassGraphics::SetClipper(Y2DSurface* dest, const tagRECT* rect) {
  if (dest != nullptr) dest->SetClipper(rect);
}

void ClassGraphics::DrawTitlename(Y2DSurface* dest, int32_t x, int32_t y, bool centred) {
  if (dest == nullptr) return;
  dest->BltFast(centred ? x - static_cast<int32_t>(titleName.GetWidth()) / 2 : x, y, &titleName, nullptr, 0, 255);
}

void ClassGraphics::DrawControls(Y2DSurface* dest, int32_t y) {
  if (dest != nullptr) dest->BltFast(0, y, &controls, nullptr, 0, 0);
}

void ClassGraphics::ShowFPS(Y2DSurface* dest, uint32_t fps, uint32_t hundredths) {
  char text[24];
  // hundredths % 100 keeps the fraction to two digits, so 59 and 7 print as 59.07.
  std::snprintf(text, sizeof text, "%u.%02u", static_cast<unsigned>(fps), static_cast<unsigned>(hundredths % 100));
  // Font 0 at x 318, with the text's bottom at y 238.
  DrawFontFx(dest, 0, 318, 238 - GetFontHeight(0), text, 0x100 | kKey, 0);
}

void ClassGraphics::UpdateSidebars(uint32_t) {}
