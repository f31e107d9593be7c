/*
 * Draws the demo each frame: a gradient, stars placed on the first drawn frame and then moved one
 * per frame, a square steered by the direction actions, and two text lines. The square's position
 * is kept in 24.8 fixed point and clamped to the screen, and colour presses cycle its fill. The
 * button callbacks record the last key and whether Start and Select are held; holding both ends
 * the loop through Quit.
 */
#include "framework/demo/ydemo.h"

#include "foundation/ymod_std.h"

namespace {

constexpr uint32_t kColours[] = {0x2060F0, 0x30D060, 0xF0C020, 0xE04080, 0xF0F0F0};
constexpr uint32_t kColourCount = sizeof kColours / sizeof kColours[0];
// Pixels a second, in 24.8 fixed point per millisecond.
constexpr int32_t kSpeed = 120 * 256 / 1000;
// Input actions of the framework's default mappings.
constexpr uint8_t kActionUp = 0xA0, kActionDown = 0xA1, kActionLeft = 0xA2, kActionRight = 0xA3;
constexpr uint8_t kActionColour = 0xC5;  // A or X
constexpr uint32_t kKeyStart = 9, kKeySelect = 10;

}  // namespace

// 148 and 108 centre the 24-pixel square on 320 by 240: (320 - 24) / 2 and (240 - 24) / 2.
ClassYDemo::ClassYDemo()
    : squareX(148 << 8), squareY(108 << 8), colourIndex(0), frames(0), lastKey(0), startHeld(false),
      selectHeld(false), stars() {}

int ClassYDemo::OnDisplayConfig(YDISPLAYCONFIG* config) {
  config->width = 320;
  config->height = 240;
  ClassYStd::StrCpy(config->caption, "Vostrel", sizeof config->caption / sizeof(char16_t));
  return 0;
}

void ClassYDemo::OnButtonDown(uint32_t key, YBUTTONLIST*) {
  lastKey = key;
  if (key == kKeyStart) startHeld = true;
  if (key == kKeySelect) selectHeld = true;
  // The pair can be pressed in either order, because the quit fires on whichever key completes it.
  if (startHeld && selectHeld) Quit();
}

void ClassYDemo::OnButtonUp(uint32_t key, YBUTTONLIST*) {
  if (key == kKeyStart) startHeld = false;
  if (key == kKeySelect) selectHeld = false;
}

int ClassYDemo::OnNextFrame(ClassYDisplay* d, uint32_t elapsed) {
  const int32_t w = static_cast<int32_t>(d->GetWidth()), h = static_cast<int32_t>(d->GetHeight());
  // A screen no larger than the square would give a negative clamp limit, so nothing is drawn.
  if (w <= kSide || h <= kSide) return 0;
  // Stars are placed only when frames is still 0, which is the first frame that draws.
  if (frames == 0)
    for (Star& s : stars) {
      s.x = math.Rand(0, w - 1);
      s.y = math.Rand(0, h - 1);
      s.colour = math.Rand(0x40, 0xFF) * 0x010101u;
    }
  ++frames;

  // Move, one axis at a time, and stay on the screen.
  const int32_t step = static_cast<int32_t>(elapsed > 1000 ? 1000 : elapsed) * kSpeed;
  // elapsed is capped at 1000 ms, so one frame moves the square at most 1000 × 30 / 256, about 117
  // pixels, since integer division makes kSpeed 30.
  if (input.KeyHold(kActionLeft)) squareX -= step;
  if (input.KeyHold(kActionRight)) squareX += step;
  if (input.KeyHold(kActionUp)) squareY -= step;
  if (input.KeyHold(kActionDown)) squareY += step;
  if (squareX < 0) squareX = 0;
  if (squareY < 0) squareY = 0;
  if (squareX > (w - kSide) << 8) squareX = (w - kSide) << 8;
  if (squareY > (h - kSide) << 8) squareY = (h - kSide) << 8;
  // The press count is added and wrapped over the five colours: index 4 with 2 presses gives 6 % 5
  // = 1.
  colourIndex = (colourIndex + input.GetKeyPressCount(kActionColour, false)) % kColourCount;

  // One star moves each frame.
  Star& moved = stars[math.Rand(0, kStars - 1)];
  moved.x = math.Rand(0, w - 1);
  moved.y = math.Rand(0, h - 1);

  Y2DSurface& b = d->buffer;
  b.GradientRect(nullptr, 0x401008, 0x402010, 0x100404, 0x200808, 0);
  for (const Star& s : stars) b.PutPixel(s.x, s.y, s.colour, 0, 0);
  tagRECT square;
  SetRect(&square, squareX >> 8, squareY >> 8, (squareX >> 8) + kSide, (squareY >> 8) + kSide);
  b.FillRect(&square, kColours[colourIndex], 0, 0);
  b.DrawRect(&square, 0xFFFFFF, 0, 0);

  char line[96];
  d->DrawFont(4, 4, &d->font, "Vostrel: arrows move, A colour, Start+Select quit", 0);
  char name[YINPUT_KEYNAME_MAX];
  input.GetKeyName(static_cast<int32_t>(lastKey), name);
  ClassYStd::StrCpy(line, "Last key: ", sizeof line);
  ClassYStd::StrCat(line, name);
  d->DrawFont(4, h - 24, &d->font, line, 0);
  ClassYStd::StrCpy(line, "Frame ", sizeof line);
  ClassYStd::StrCat(line, static_cast<int32_t>(frames), 10, false);
  ClassYStd::StrCat(line, ", fps ");
  ClassYStd::StrCat(line, static_cast<int32_t>(GetFPS()), 10, false);
  d->DrawFont(4, h - 12, &d->font, line, 0);
  return 0;
}
