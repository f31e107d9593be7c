// Orientation and flip on the host panel: every turn on a landscape and a
// portrait panel, with surfaces stored turned and unturned, against a naive
// reference rotation; partial and clearing flips; BackFlip as the inverse;
// the coordinate, angle, tilt and direction-key mappings.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "framework/ymod_input.h"
#include "graphics/ypixelformat.h"
#include "display_rig.h"
#include "surface_rig.h"

namespace {

// A colour exactly representable at 5:6:5 for every logical pixel, varied
// enough that a turned or shifted copy cannot match.
uint32_t Pattern(int32_t x, int32_t y, uint32_t salt) {
  // x * 8 masked with 0xF8 keeps red's low three bits clear, so it survives 5-bit storage; green
  // steps by 4 with two clear bits for 6 bits. salt shifts green and blue so that different fills
  // differ.
  const uint32_t r = (static_cast<uint32_t>(x) * 8) & 0xF8;
  const uint32_t g = (static_cast<uint32_t>(y) * 4 + salt * 16) & 0xFC;
  const uint32_t b = ((static_cast<uint32_t>(x) / 32 + static_cast<uint32_t>(y) / 64 * 7 + salt) * 8) & 0xF8;
  return r | g << 8 | b << 16;  // 0x00BBGGRR
}
// Packs 0x00BBGGRR into 5:6:5 with red on top. For example, Pattern(1, 1, 0) = 0x000408 gives
// 0x0800 | 0x0020 = 0x0820.
uint32_t As565(uint32_t c) { return (c & 0xF8) << 8 | ((c >> 8) & 0xFC) << 3 | ((c >> 16) & 0xF8) >> 3; }

// Draws in the surface's own coordinates through PutPixel, so how the surface is stored is left to
// the surface.
void DrawPattern(Y2DSurface& s, uint32_t salt) {
  for (int32_t y = 0; y < static_cast<int32_t>(s.GetHeight()); ++y)
    for (int32_t x = 0; x < static_cast<int32_t>(s.GetWidth()); ++x) s.PutPixel(x, y, Pattern(x, y, salt), 0, 0);
}

// (panel width and height, orientation, surfaces stored turned)
class FlipTurns : public testing::TestWithParam<std::tuple<std::pair<int, int>, int, bool>> {
 protected:
  // Opens a 16-bit W x H host panel with this case's orientation and storage mode; Open must
  // succeed before any test body runs.
  void SetUp() override {
    std::pair<int, int> panel;
    std::tie(panel, r, rotated) = GetParam();
    W = panel.first;
    H = panel.second;
    host = std::make_unique<HostDisplay>(W, H, 16);
    host->config.orientation = static_cast<uint8_t>(r);
    host->config.rotateSurfaces = rotated;
    ASSERT_EQ(host->Open(), 0u);
  }
  // Maps a logical pixel to the panel through the reference rotation, which the display does not
  // use, then reads the panel there.
  uint32_t Screen(int32_t x, int32_t y) const {
    int32_t px, py;
    HostDisplay::Reference(r, x, y, W, H, px, py);
    return HostDisplay::Panel(static_cast<uint32_t>(px), static_cast<uint32_t>(py));
  }
  // Every logical pixel: the pattern of salt inside rect, else other.
  void ExpectScreen(const tagRECT& rect, uint32_t salt, uint32_t other) const {
    // Walks the display's logical size, which quarter turns swap relative to the panel.
    for (int32_t y = 0; y < static_cast<int32_t>(host->display.height); ++y)
      for (int32_t x = 0; x < static_cast<int32_t>(host->display.width); ++x) {
        const bool in = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
        const uint32_t want = in ? As565(Pattern(x, y, salt)) : other;
        ASSERT_EQ(Screen(x, y), want) << "logical " << x << "," << y;
      }
  }
  // r is the orientation code; W and H are the panel's size.
  int W = 0, H = 0, r = 0;
  bool rotated = false;
  std::unique_ptr<HostDisplay> host;
};

TEST_P(FlipTurns, LogicalPictureLandsWhereTheReferenceRotationPutsIt) {
  ClassYDisplay& d = host->display;
  // Odd codes are quarter turns and swap logical width and height: a 320 x 240 panel at turn 1
  // gives a 240 x 320 display.
  const bool quarter = (r & 1) != 0;
  EXPECT_EQ(d.width, static_cast<uint32_t>(quarter ? H : W));
  EXPECT_EQ(d.height, static_cast<uint32_t>(quarter ? W : H));
  DrawPattern(d.buffer, 0);
  // With no flip rectangle set, a flip presents the whole screen.
  d.Flip(false);
  ExpectScreen(tagRECT{0, 0, static_cast<int32_t>(d.width), static_cast<int32_t>(d.height)}, 0, 0);
}

// A flip rectangle that starts away from the origin presents exactly that
// part, read from the right place of a turned buffer.
TEST_P(FlipTurns, PartialFlipPresentsOnlyItsRectangle) {
  ClassYDisplay& d = host->display;
  DrawPattern(d.buffer, 1);
  // Starts at (37, 21) and measures 101 x 77, so it fits inside even a 240-wide display.
  const tagRECT part{37, 21, 37 + 101, 21 + 77};
  d.SetFlipRect(&part);
  d.Flip(false);
  ExpectScreen(part, 1, 0);
}

TEST_P(FlipTurns, ClearingFlipZeroesOnlyItsRectangle) {
  ClassYDisplay& d = host->display;
  DrawPattern(d.buffer, 2);
  // A full flip first puts the whole pattern on screen, so the clearing flip can be seen against
  // it.
  d.Flip(false);
  const tagRECT part{5, 9, 64, 100};
  d.SetFlipRect(&part);
  // A clearing flip writes zero inside the rectangle and leaves the rest of the panel as the
  // previous frame left it.
  d.Flip(true);
  for (int32_t y = 0; y < static_cast<int32_t>(d.height); ++y)
    for (int32_t x = 0; x < static_cast<int32_t>(d.width); ++x) {
      const bool in = x >= part.left && x < part.right && y >= part.top && y < part.bottom;
      ASSERT_EQ(Screen(x, y), in ? 0u : As565(Pattern(x, y, 2))) << x << "," << y;
    }
}

TEST_P(FlipTurns, BackFlipAfterFlipGivesTheBufferBack) {
  ClassYDisplay& d = host->display;
  Y2DSurface& buffer = d.buffer;
  DrawPattern(buffer, 3);
  d.Flip(false);
  // Blanks the buffer so that only BackFlip can bring the pattern back.
  buffer.FillRect(nullptr, 0, 0, 0);
  // BackFlip reads the panel back into the buffer. The pattern returns exactly because every value
  // of it fits 5:6:5.
  d.BackFlip();
  for (int32_t y = 0; y < static_cast<int32_t>(d.height); ++y)
    for (int32_t x = 0; x < static_cast<int32_t>(d.width); ++x)
      ASSERT_EQ(buffer.GetPixel(x, y), Pattern(x, y, 3)) << x << "," << y;
  // Only the flip rectangle comes back.
  buffer.FillRect(nullptr, 0, 0, 0);
  const tagRECT part{3, 50, 90, 61};
  // The flip rectangle limits BackFlip as well.
  d.SetFlipRect(&part);
  d.BackFlip();
  for (int32_t y = 0; y < static_cast<int32_t>(d.height); ++y)
    for (int32_t x = 0; x < static_cast<int32_t>(d.width); ++x) {
      const bool in = x >= part.left && x < part.right && y >= part.top && y < part.bottom;
      ASSERT_EQ(buffer.GetPixel(x, y), in ? Pattern(x, y, 3) : 0u) << x << "," << y;
    }
}

// Rectangles beyond the screen on any side are clamped; inverted or
// outside ones present nothing (and never copy past the framebuffer).
TEST_P(FlipTurns, FlipRectanglesAreClampedOnAllFourSides) {
  ClassYDisplay& d = host->display;
  const int32_t w = static_cast<int32_t>(d.width), h = static_cast<int32_t>(d.height);
  DrawPattern(d.buffer, 4);
  // In order: an inverted rectangle, one wholly to the right, one wholly below, one wholly above
  // and to the left, and one of zero width.
  const tagRECT nothing[] = {{100, 100, 50, 50}, {w + 10, 0, w + 300, h}, {0, h, w, h + 5},
                             {-400, -300, -10, -1}, {10, 10, 10, 200}};
  for (const tagRECT& rect : nothing) {
    d.SetFlipRect(&rect);
    // Whatever is passed, the stored rectangle stays within 0..w and 0..h.
    EXPECT_TRUE(d.flipRect.left >= 0 && d.flipRect.right <= w && d.flipRect.top >= 0 && d.flipRect.bottom <= h);
    d.Flip(false);
  }
  // Nothing was presented, so the panel must still be zero everywhere.
  ExpectScreen(tagRECT{0, 0, 0, 0}, 4, 0);
  const tagRECT beyond{-50, -60, w + 70, h + 80};
  d.SetFlipRect(&beyond);
  // Overhangs on all four sides clamp to exactly the screen.
  EXPECT_EQ(d.flipRect, (tagRECT{0, 0, w, h}));
  d.Flip(false);
  // The clamped rectangle covers every logical pixel, so the whole pattern must show.
  ExpectScreen(beyond, 4, 0);
}

// Sixteen cases: two panel shapes, four turns, and surfaces stored turned or turned by the flip.
// Each test name spells out all three.
INSTANTIATE_TEST_SUITE_P(Panels, FlipTurns,
                         testing::Combine(testing::Values(std::make_pair(320, 240), std::make_pair(240, 320)),
                                          testing::Values(0, 1, 2, 3), testing::Bool()),
                         [](const testing::TestParamInfo<FlipTurns::ParamType>& info) {
                           const auto panel = std::get<0>(info.param);
                           return std::to_string(panel.first) + "x" + std::to_string(panel.second) + "_turn" +
                                  std::to_string(std::get<1>(info.param)) +
                                  (std::get<2>(info.param) ? "_stored_turned" : "_turned_by_flip");
                         });

// Other depths: the 24-bit copy, the 8- and 32-bit tiles, and a drawing
// buffer of another type converted on its way to the screen.
TEST(FlipDepths, EveryDepthAndConvertedBuffersReachTheScreen) {
  struct Case {
    uint32_t bits;
    uint8_t bufferType;
  } cases[] = {{24, 32}, {32, 32}, {8, 32}, {16, 6}, {16, 2}};
  for (const Case& c : cases)
    for (int r : {1, 2})
      for (bool rotated : {true, false}) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, buffer " << int(c.bufferType) << ", turn " << r
                                        << (rotated ? " stored turned" : ""));
        HostDisplay host(320, 240, c.bits);
        host.config.bufferType = c.bufferType;
        host.config.orientation = static_cast<uint8_t>(r);
        host.config.rotateSurfaces = rotated;
        ASSERT_EQ(host.Open(), 0u);
        ClassYDisplay& d = host.display;
        // Values every layout holds exactly: indices on 8 bits, 4 bits a
        // channel on 12 bits.
        auto value = [&](int32_t x, int32_t y) -> uint32_t {
          // On an 8-bit panel the value is a palette index.
          if (c.bits == 8) return static_cast<uint32_t>(x * 3 + y * 5) & 0xFF;
          // Four bits in the top half of each byte of 0x00BBGGRR: x in red, y in green and x + y
          // in blue.
          return (static_cast<uint32_t>(x) & 0xF) << 4 | (static_cast<uint32_t>(y) & 0xF) << 12 |
                 (static_cast<uint32_t>(x + y) & 0xF) << 20;
        };
        // Sampling every third pixel in each direction keeps the twenty runs short.
        for (int32_t y = 0; y < static_cast<int32_t>(d.height); y += 3)
          for (int32_t x = 0; x < static_cast<int32_t>(d.width); x += 3) d.buffer.PutPixel(x, y, value(x, y), 0, 0);
        d.Flip(false);
        for (int32_t y = 0; y < static_cast<int32_t>(d.height); y += 3)
          for (int32_t x = 0; x < static_cast<int32_t>(d.width); x += 3) {
            int32_t px, py;
            // The panel is 320 x 240 in every case, so the reference rotation uses those sizes.
            HostDisplay::Reference(static_cast<uint32_t>(r), x, y, 320, 240, px, py);
            const uint32_t stored = HostDisplay::Panel(static_cast<uint32_t>(px), static_cast<uint32_t>(py));
            // The 4-bit channels of a 12-bit buffer keep their top bits on the way.
            const uint32_t keep = c.bufferType == YVT_RGB444 ? 0xF0F0F0 : 0xFFFFFFFF;
            // Unpack turns the stored native value back into 0x00BBGGRR for comparison.
            ASSERT_EQ(YPix_Unpack(d.nativeType, stored) & keep, value(x, y)) << x << "," << y;
          }
      }
}

TEST(Orientation, PortraitOnALandscapePanelTurnsThreeQuarters) {
  HostDisplay host;
  // Code 4 asks for portrait; on a 320 x 240 panel, this is reached by turn 3.
  host.config.orientation = 4;
  ASSERT_EQ(host.Open(), 0u);
  const ClassYDisplay& d = host.display;
  EXPECT_EQ(d.orientation, 3);
  EXPECT_EQ(d.width, 240u);
  EXPECT_EQ(d.height, 320u);
  // Turn 3 starts at the first byte of the panel's last row (239 * 640). It steps up one row
  // (-640) per logical x and right one 2-byte pixel per logical y.
  EXPECT_EQ(d.startOffset, 239u * 640);
  EXPECT_EQ(d.xStep, -640);
  EXPECT_EQ(d.yStep, 2);
  EXPECT_EQ(d.axesSwapped, 1);
  EXPECT_EQ(d.ySign, -1);
  EXPECT_EQ(d.xSign, 1);
  EXPECT_EQ(d.surfacesRotated, 1);
}

// For each panel and code, checks the turn chosen and the panel walk it leaves: the first pixel's
// byte offset, the byte steps per logical x and y, the two signs and whether the axes swap.
TEST(Orientation, CodesAndTheStateEachLeaves) {
  struct Case {
    uint32_t panelW, panelH;
    uint8_t code;
    uint8_t orientation;
    uint32_t startOffset;
    int32_t xStep, yStep, xSign, ySign;
    uint8_t swapped;
  } cases[] = {
      {320, 240, 0, 0, 0, 2, 640, 1, 1, 0},
      {320, 240, 1, 1, 319 * 2, 640, -2, -1, 1, 1},
      {320, 240, 2, 2, 239 * 640 + 319 * 2, -2, -640, -1, -1, 0},
      {320, 240, 3, 3, 239 * 640, -640, 2, 1, -1, 1},
      {320, 240, 5, 0, 0, 2, 640, 1, 1, 0},           // landscape on a landscape panel
      {240, 320, 5, 1, 239 * 2, 480, -2, -1, 1, 1},   // landscape on a portrait panel
      {240, 320, 4, 0, 0, 2, 480, 1, 1, 0},           // portrait on a portrait panel
      {320, 240, 6, 0, 0, 2, 640, 1, 1, 0},           // the system's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.panelW << "x" << c.panelH << " code " << int(c.code));
    HostDisplay host(c.panelW, c.panelH);
    ASSERT_EQ(host.Open(), 0u);
    // ChangeOrientation answers 1 when it accepts the code.
    ASSERT_EQ(host.display.ChangeOrientation(c.code), 1u);
    const ClassYDisplay& d = host.display;
    EXPECT_EQ(d.orientation, c.orientation);
    EXPECT_EQ(d.startOffset, c.startOffset);
    EXPECT_EQ(d.xStep, c.xStep);
    EXPECT_EQ(d.yStep, c.yStep);
    EXPECT_EQ(d.xSign, c.xSign);
    EXPECT_EQ(d.ySign, c.ySign);
    EXPECT_EQ(d.axesSwapped, c.swapped);
    // The buffer is remade at the new logical width, and the flip rectangle is reset to the full
    // screen.
    EXPECT_EQ(d.buffer.GetWidth(), d.width);
    EXPECT_EQ(d.flipRect, (tagRECT{0, 0, static_cast<int32_t>(d.width), static_cast<int32_t>(d.height)}));
  }
}

TEST(Orientation, RefusedCodesAndAClosedDisplayChangeNothing) {
  HostDisplay host;
  // A closed display refuses with 0.
  EXPECT_EQ(host.display.ChangeOrientation(1), 0u);  // closed
  ASSERT_EQ(host.Open(), 0u);
  ASSERT_EQ(host.display.ChangeOrientation(2), 1u);
  // Each of these codes is refused, and the turn-2 state stays: xSign is -1 and the start is the
  // panel's last pixel.
  for (uint8_t code : {8, 9, 200, 255}) {
    EXPECT_EQ(host.display.ChangeOrientation(code), 0u);
    EXPECT_EQ(host.display.orientation, 2);
    EXPECT_EQ(host.display.xSign, -1);
    EXPECT_EQ(host.display.startOffset, 239u * 640 + 319 * 2);
  }
}

// Counts OnDisplayChange calls and keeps the display pointer it was handed.
struct CountingApp : ClassYarv {
  void OnDisplayChange(ClassYDisplay* d) override {
    ++changes;
    last = d;
  }
  int changes = 0;
  ClassYDisplay* last = nullptr;
};

// Keeps a copy of the three values passed to OnChangeOrientation and counts the calls.
struct RecordingSurface : Y2DSurface {
  void OnChangeOrientation(int32_t* previous) override {
    ++calls;
    for (int i = 0; i < 3; ++i) record[i] = previous[i];
  }
  int calls = 0;
  int32_t record[3] = {};
};

TEST(Orientation, ATurnRemakesTheBuffersTellsTheSurfacesAndTheApplication) {
  HostDisplay host;
  CountingApp app;
  host.display.application = &app;
  ASSERT_EQ(host.Open(), 0u);
  EXPECT_EQ(app.changes, 0);  // the first turn happens before the buffer exists
  RecordingSurface sprite;
  sprite.LinkYCD(&host.ycd);
  // The sprite is linked to the same ycd as the display, and a turn notifies it below.
  ASSERT_EQ(sprite.Create(8, 8, YVT_RGB565, 1), 0u);
  ASSERT_EQ(host.display.ChangeOrientation(1), 1u);
  EXPECT_EQ(app.changes, 1);
  EXPECT_EQ(app.last, &host.display);
  EXPECT_EQ(sprite.calls, 1);
  // The three values match xSign, ySign and axesSwapped of the turn being left, which are 1, 1 and
  // 0 for turn 0.
  EXPECT_EQ(sprite.record[0], 1);
  EXPECT_EQ(sprite.record[1], 1);
  EXPECT_EQ(sprite.record[2], 0);
  // Turn 1 on 320 x 240 makes the buffer 240 wide.
  EXPECT_EQ(host.display.buffer.GetWidth(), 240u);
  ASSERT_EQ(host.display.ChangeOrientation(3), 1u);
  EXPECT_EQ(sprite.record[0], -1);  // the state orientation 1 left
  EXPECT_EQ(sprite.record[1], 1);
  EXPECT_EQ(sprite.record[2], 1);
  sprite.Free();
  // Cleared so the display keeps no pointer to app, which is destroyed before host.
  host.display.application = nullptr;
}

TEST(Orientation, ASizeChangeRemakesTheBuffersForTheSameTurn) {
  HostDisplay host;
  CountingApp app;
  host.display.application = &app;
  host.config.orientation = 1;
  // The turn taken during Open is not counted, so the one counted change below comes from
  // OnChangeSize.
  ASSERT_EQ(host.Open(), 0u);
  const tagRECT part{1, 2, 3, 4};
  host.display.SetFlipRect(&part);
  host.display.buffer.FillRect(nullptr, 0xFFFFFF, 0, 0);
  // Re-runs setup for the current turn. The buffer is remade, so the white fill is gone, and the
  // flip rectangle set above is reset.
  host.display.OnChangeSize(nullptr);
  EXPECT_EQ(app.changes, 1);
  EXPECT_EQ(host.display.width, 240u);
  EXPECT_EQ(host.display.xStep, 640);
  EXPECT_EQ(host.display.buffer.GetPixel(0, 0), 0u);  // made anew
  EXPECT_EQ(host.display.flipRect, (tagRECT{0, 0, 240, 320}));
  host.display.Close();
  host.display.OnChangeSize(nullptr);  // closed: nothing
  EXPECT_EQ(app.changes, 1);
  host.display.application = nullptr;
}

TEST(Orientation, SuspendedDisplaysSkipFramesUntilResumed) {
  HostDisplay host;
  ASSERT_EQ(host.Open(), 0u);
  host.display.buffer.FillRect(nullptr, 0xFFFFFF, 0, 0);
  // While suspended, a flip must leave the panel untouched.
  host.display.Suspend();
  EXPECT_EQ(host.display.suspended, 1);
  host.display.Flip(false);
  EXPECT_EQ(HostDisplay::Panel(5, 5), 0u);
  host.display.Resume();
  EXPECT_EQ(host.display.suspended, 0);
  host.display.Flip(false);
  // White 0xFFFFFF is 0xFFFF in 5:6:5.
  EXPECT_EQ(HostDisplay::Panel(5, 5), 0xFFFFu);
}

// VirtualRect and ReVirtualRect undo each other for every mirror state,
// and VirtualRect covers exactly the pixels VirtualPos maps.
TEST(Mapping, RectangleMappingsInvertEachOtherAndAgreeWithPoints) {
  SurfaceRig rig;
  std::mt19937 rng(7);
  for (int r = 0; r < 4; ++r) {
    rig.Turn(r);
    // The surface is stored 37 x 23; with swapped axes, its logical size is 23 x 37.
    const uint32_t w = 37, h = 23;  // stored size
    for (int n = 0; n < 200; ++n) {
      const bool swapped = rig.display.axesSwapped != 0;
      const int32_t vw = swapped ? h : w, vh = swapped ? w : h;
      int32_t l = static_cast<int32_t>(rng() % vw), t = static_cast<int32_t>(rng() % vh);
      // A random non-empty rectangle inside the logical size: left lies in [0, vw) and right in
      // (left, vw], and likewise for top and bottom.
      tagRECT v{l, t, l + 1 + static_cast<int32_t>(rng() % (vw - l)), t + 1 + static_cast<int32_t>(rng() % (vh - t))};
      tagRECT p = v;
      rig.display.VirtualRect(&p, w, h);
      tagRECT back = p;
      rig.display.ReVirtualRect(&back, w, h);
      ASSERT_EQ(back, v) << "turn " << r;
      for (int32_t y = v.top; y < v.bottom; ++y)
        for (int32_t x = v.left; x < v.right; ++x) {
          int32_t px = x, py = y;
          rig.display.VirtualPos(px, py, w, h);
          ASSERT_TRUE(px >= p.left && px < p.right && py >= p.top && py < p.bottom) << "turn " << r;
        }
      // Equal areas show the mapping only turns the rectangle and never grows or shrinks it.
      ASSERT_EQ((p.right - p.left) * (p.bottom - p.top), (v.right - v.left) * (v.bottom - v.top));
    }
  }
}

TEST(Mapping, AnglesTiltAndDirectionKeysFollowTheOrientation) {
  SurfaceRig rig;
  ClassYDisplay& d = rig.display;
  struct Angle {
    int turn;
    uint16_t in, out;
  } angles[] = {{0, 100, 100}, {1, 100, 1124}, {2, 100, 2148}, {3, 100, 3172},
                {2, 0, 2048},  {1, 4095, 1023}, {0, 5000, 904}};
  for (const Angle& a : angles) {
    rig.Turn(a.turn);
    uint16_t v = a.in;
    d.VirtualRotation(v);
    EXPECT_EQ(v, a.out) << a.turn << " " << a.in;
  }
  rig.Turn(0);
  d.xSign = -1;
  uint16_t zero = 0;
  // With xSign set to -1 at turn 0, an angle of 0 still comes back as 0.
  d.VirtualRotation(zero);
  EXPECT_EQ(zero, 0);

  struct Tilt {
    uint8_t orientation;
    int32_t x, y;
  } tilts[] = {{0, 3, -5}, {1, -5, -3}, {2, -3, 5}, {3, 5, 3}};
  for (const Tilt& t : tilts) {
    d.orientation = t.orientation;
    int32_t x = 3, y = -5;
    d.VirtualTilt(x, y);
    EXPECT_EQ(x, t.x) << int(t.orientation);
    EXPECT_EQ(y, t.y) << int(t.orientation);
  }

  YBUTTONLIST keys{};
  keys.keyA = 12;
  keys.keyUp = 1, keys.keyDown = 2, keys.keyLeft = 3, keys.keyRight = 4;
  // For turns 0-3: what up, right, down and left become.
  const uint32_t expected[4][4] = {{1, 4, 2, 3}, {3, 1, 4, 2}, {2, 3, 1, 4}, {4, 2, 3, 1}};
  // Up, right, down and left as codes 1, 4, 2 and 3, in the order of expected's columns.
  const uint32_t in[4] = {1, 4, 2, 3};
  for (uint8_t o = 0; o < 4; ++o) {
    d.orientation = o;
    for (int k = 0; k < 4; ++k) {
      uint32_t key = in[k];
      // The button list supplies the codes that count as directions.
      d.VirtualDPad(key, &keys);
      EXPECT_EQ(key, expected[o][k]) << int(o) << " " << k;
    }
    uint32_t fire = 12;
    d.VirtualDPad(fire, &keys);
    // keyA is not a direction and passes through unchanged at every turn.
    EXPECT_EQ(fire, 12u);
  }
  // No window rectangle on this console: stylus points stay.
  d.orientation = 1;
  int32_t mx = 10, my = 20;
  d.VirtualMouse(mx, my);
  EXPECT_EQ(mx, 10);
  EXPECT_EQ(my, 20);
}

}  // namespace
