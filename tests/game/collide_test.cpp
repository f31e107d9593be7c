// The collision passes on constructed scenes: each side of the box met by a
// mover, still entities, the 4-pixel tolerance, the order of the messages,
// behaviours that free slots in the middle of a pass, the sprite pass on a
// sheet whose mask the test draws, drawing, and entities leaving the view.
#include <gtest/gtest.h>

#include "tests/game/entity_rig.h"
#include "tests/game/gfx_rig.h"

namespace {

// Entity types of the scenes: 16 x 16 or 32 x 16 boxes with the recorder.
enum : uint16_t { MOVER = 40, WIDE = 41, TALL = 42, SILENT = 43, SPRITE = 44, KILLER = 45 };

uint32_t DestroySelf(void* entity, int32_t*, uint32_t, uint8_t message, uint32_t param) {
  Recorder(entity, nullptr, 0, message, param);
  if (message >= EMSG_TOP) static_cast<ClassEntity*>(entity)->Destroy();
  return 0;
}

struct Scene : EntityRig {
  Scene() {
    for (uint16_t t : {MOVER, WIDE, TALL, SILENT, SPRITE, KILLER}) Type(t).script = kRecorderScript;
    Type(WIDE).width = 32;
    Type(TALL).height = 32;
    Type(SILENT).script = 0;
    data->entityScripts[0] = nullptr;
    data->entityScripts[62] = DestroySelf;
    Type(KILLER).script = 62;
  }
  // An entity with its top left at (left, top) pixels moving by (dx, dy).
  uint16_t Put(uint32_t slot, uint16_t type, int32_t left, int32_t top, int32_t dx, int32_t dy, uint8_t collision) {
    ClassEntity& e = (*this)[slot];
    e.OnCreate(left + Type(type).width / 2, top + Type(type).height / 2, type, 0, 1, 1, 0, 0);
    e.collision = collision;
    e.SetBoundingRect();
    e.newX = e.x + dx * 256;
    e.newY = e.y + dy * 256;
    return static_cast<uint16_t>(slot);
  }
  std::vector<Received> Box() {
    Log().clear();
    (*this)[0].BoxColission();
    return Log();
  }
  std::vector<Received> BoxOld() {
    Log().clear();
    (*this)[0].BoxColissionOld();
    return Log();
  }
};

using Messages = std::vector<Received>;

TEST(BoxContact, StillEntitiesNeverMeetEvenWhenTheyOverlap) {
  Scene s;
  s.Put(0, MOVER, 100, 100, 0, 0, COLLIDE_SIDES);
  s.Put(1, MOVER, 104, 104, 0, 0, COLLIDE_SIDES);
  EXPECT_EQ(Messages(), s.Box());
  EXPECT_EQ(Messages(), s.BoxOld());
}

TEST(BoxContact, EachSideMetByAMover) {
  const struct {
    const char* what;
    int32_t left, top, dx, dy;  // the mover in slot 0 (16 x 16)
    uint8_t moverSides;
    uint16_t otherType;
    int32_t otherLeft, otherTop;
    uint8_t otherSides;
    Messages expected;
  } cases[] = {
      // Falling onto a platform's top: vertical and combined sub-passes.
      {"lands", 100, 80, 0, 6, COLLIDE_BOTTOM, WIDE, 96, 100, COLLIDE_TOP,
       {{0, EMSG_BOTTOM, 1}, {1, EMSG_TOP, 0}, {0, EMSG_BOTTOM, 1}, {1, EMSG_TOP, 0}}},
      // Bottom already 4 pixels into the platform: not from above.
      {"already in", 100, 88, 0, 6, COLLIDE_BOTTOM, WIDE, 96, 100, COLLIDE_TOP, {}},
      // One pixel less deep: from above.
      {"3 pixels in", 100, 87, 0, 6, COLLIDE_BOTTOM, WIDE, 96, 100, COLLIDE_TOP,
       {{0, EMSG_BOTTOM, 1}, {1, EMSG_TOP, 0}, {0, EMSG_BOTTOM, 1}, {1, EMSG_TOP, 0}}},
      // Sides that are not solid say nothing.
      {"top not solid", 100, 80, 0, 6, COLLIDE_BOTTOM, WIDE, 96, 100, COLLIDE_BOTTOM, {}},
      // Jumping into a ceiling's bottom.
      {"bumps", 100, 120, 0, -6, COLLIDE_TOP, WIDE, 96, 100, COLLIDE_BOTTOM,
       {{0, EMSG_TOP, 1}, {1, EMSG_BOTTOM, 0}, {0, EMSG_TOP, 1}, {1, EMSG_BOTTOM, 0}}},
      // Walking right into a wall's left side: horizontal and combined.
      {"walks right", 100, 100, 6, 0, COLLIDE_RIGHT, TALL, 118, 90, COLLIDE_LEFT,
       {{0, EMSG_RIGHT, 1}, {1, EMSG_LEFT, 0}, {0, EMSG_RIGHT, 1}, {1, EMSG_LEFT, 0}}},
      // Walking left into a wall's right side.
      {"walks left", 140, 100, -10, 0, COLLIDE_LEFT, TALL, 118, 90, COLLIDE_RIGHT,
       {{0, EMSG_LEFT, 1}, {1, EMSG_RIGHT, 0}, {0, EMSG_LEFT, 1}, {1, EMSG_RIGHT, 0}}},
      // Moving away from a wall it stood in: nothing was met.
      {"leaves", 100, 100, -6, 0, COLLIDE_SIDES, TALL, 108, 90, COLLIDE_SIDES, {}},
      // Diagonal onto a corner: both axes, each sub-pass in its sense.
      {"corner", 100, 80, 4, 6, COLLIDE_SIDES, WIDE, 96, 100, COLLIDE_SIDES,
       {{0, EMSG_BOTTOM, 1}, {1, EMSG_TOP, 0}, {0, EMSG_BOTTOM, 1}, {1, EMSG_TOP, 0}}},
      // A sprite-only entity never takes part in the box pass.
      {"sprite only", 100, 80, 0, 6, COLLIDE_SPRITE, WIDE, 96, 100, COLLIDE_SPRITE, {}},
  };
  for (const auto& c : cases) {
    Scene s;
    s.Put(0, MOVER, c.left, c.top, c.dx, c.dy, c.moverSides);
    s.Put(1, c.otherType, c.otherLeft, c.otherTop, 0, 0, c.otherSides);
    EXPECT_EQ(c.expected, s.Box()) << c.what;
    EXPECT_EQ(c.expected, s.BoxOld()) << c.what;
  }
}

TEST(BoxContact, TheLowerSlotIsAskedFirstAndTheSideStaysTheReceivers) {
  // The platform in slot 0, the faller in slot 2 (slot 1 free).
  Scene s;
  s.Put(0, WIDE, 96, 100, 0, 0, COLLIDE_TOP);
  s.Put(2, MOVER, 100, 80, 0, 6, COLLIDE_BOTTOM);
  const Messages m = {{0, EMSG_TOP, 2}, {2, EMSG_BOTTOM, 0}, {0, EMSG_TOP, 2}, {2, EMSG_BOTTOM, 0}};
  EXPECT_EQ(m, s.Box());
  // A wall that moves into a still walker from its right.
  Scene w;
  w.Put(0, MOVER, 100, 100, 0, 0, COLLIDE_RIGHT);
  w.Put(1, TALL, 120, 90, -6, 0, COLLIDE_LEFT);
  EXPECT_EQ(Messages({{0, EMSG_RIGHT, 1}, {1, EMSG_LEFT, 0}, {0, EMSG_RIGHT, 1}, {1, EMSG_LEFT, 0}}), w.Box());
}

TEST(BoxContact, APartyWithoutBehaviourIsSilentButTheOtherHearsIt) {
  Scene s;
  s.Put(0, SILENT, 96, 100, 0, 0, COLLIDE_TOP);
  s.Put(1, MOVER, 100, 80, 0, 6, COLLIDE_BOTTOM);
  EXPECT_EQ(Messages({{1, EMSG_BOTTOM, 0}, {1, EMSG_BOTTOM, 0}}), s.Box());
}

TEST(BoxContact, ABehaviourThatFreesItsSlotEndsItsPairs) {
  Scene s;
  s.Put(0, KILLER, 100, 80, 0, 6, COLLIDE_BOTTOM);
  s.Put(1, WIDE, 96, 100, 0, 0, COLLIDE_TOP);
  s.Put(2, WIDE, 96, 100, 0, 0, COLLIDE_TOP);
  // Slot 0 hears slot 1 and frees itself; slot 1 still hears it; then slot 0
  // has no sides any more and its other pairs are skipped.
  EXPECT_EQ(Messages({{0, EMSG_BOTTOM, 1}, {1, EMSG_TOP, 0}}), s.Box());
  EXPECT_EQ(0, s[0].type);
}

TEST(BoxContact, TheRangeEndsAtTheLastSlotWithCollisionBits) {
  Scene s;
  EXPECT_EQ(Messages(), s.Box());  // nothing at all
  s.Put(0, MOVER, 100, 80, 0, 6, COLLIDE_BOTTOM);
  s.Put(200, WIDE, 96, 100, 0, 0, COLLIDE_TOP);
  EXPECT_EQ(4u, s.Box().size());
  s[200].collision = 0;  // now slot 200 is past the range
  EXPECT_EQ(Messages(), s.Box());
}

// --- Sprite overlap on a drawn mask ----------------------------------------------

// A 64 x 16 sheet: cells at 0 and 48 are the key, 16 is solid in its left
// half only, 32 is solid.
struct SpriteScene : Scene {
  GfxRig gfx;
  SpriteScene() {
    gfx.Make(gfx.g.sheet, 64, 16, ClassGraphics::kColorKey);
    const tagRECT half = {16, 0, 24, 16}, solid = {32, 0, 48, 16};
    gfx.g.sheet.FillRect(const_cast<tagRECT*>(&half), 0x00FF00, 0, 0);
    gfx.g.sheet.FillRect(const_cast<tagRECT*>(&solid), 0x0000FF, 0, 0);
    gfx.g.sheet.SetColorKey(ClassGraphics::kColorKey);
    gfx.g.sheet.BuildTableMask(0);
    data->graphics = &gfx.g;
    Type(SPRITE).sheetY = 0;
  }
  uint16_t PutSprite(uint32_t slot, int32_t left, int32_t top, int16_t sheetX, int32_t param = 0) {
    Put(slot, SPRITE, left, top, 0, 0, COLLIDE_SPRITE);
    (*this)[slot].sheetX = sheetX;
    (*this)[slot].param = param;
    return static_cast<uint16_t>(slot);
  }
  std::vector<Received> Sprites() {
    Log().clear();
    (*this)[0].SpriteColission();
    return Log();
  }
};

TEST(SpriteOverlap, PixelsOnTheMaskDecide) {
  const struct {
    int32_t secondLeft;
    int32_t firstParam, secondParam;
    uint8_t secondCollision;
    bool touch;
  } cases[] = {
      {110, 0, 0, COLLIDE_SPRITE, false},       // boxes overlap, pixels do not
      {107, 0, 0, COLLIDE_SPRITE, true},        // one column of pixels
      {108, 0, 0, COLLIDE_SPRITE, false},
      {107, -1, 0, COLLIDE_SPRITE, false},      // hidden entities are not tested
      {107, 0, -5, COLLIDE_SPRITE, false},
      {107, 0, 0, COLLIDE_SIDES, false},        // no sprite bit
      {116, 0, 0, COLLIDE_SPRITE, false},       // boxes only touch
  };
  for (const auto& c : cases) {
    SpriteScene s;
    s.PutSprite(0, 100, 100, 16, c.firstParam);  // solid columns 100-107
    s.PutSprite(1, c.secondLeft, 100, 32, c.secondParam);
    s[1].collision = c.secondCollision;
    const Messages expected =
        c.touch ? Messages({{0, EMSG_TOUCH, 1}, {1, EMSG_TOUCH, 0}}) : Messages();
    EXPECT_EQ(expected, s.Sprites()) << c.secondLeft << " " << c.firstParam << " " << c.secondParam;
  }
}

TEST(SpriteOverlap, WithoutAGraphicsServiceNothingTouches) {
  Scene s;
  s.Put(0, SPRITE, 100, 100, 0, 0, COLLIDE_SPRITE);
  s.Put(1, SPRITE, 104, 100, 0, 0, COLLIDE_SPRITE);
  Log().clear();
  s[0].SpriteColission();
  EXPECT_TRUE(Log().empty());
}

TEST(EntityDrawing, TheFrameIsDrawnAtItsViewPosition) {
  SpriteScene s;
  Y2DSurface& buffer = s.gfx.Buffer();
  const uint16_t slot = s.PutSprite(0, 50, 60, 32);
  s[slot].tilesX = 2;
  const struct {
    int32_t param;
    bool drawn;
  } cases[] = {{0, true}, {-1, false}};
  for (const auto& c : cases) {
    buffer.FillRect(nullptr, 0x101010, 0, 0);
    s[slot].param = c.param;
    s[slot].Render(&buffer, 10 * 256, 20 * 256);  // the entity shows at (40, 40)
    const uint32_t red = c.drawn ? 0x0000FFu : 0x101010u;
    EXPECT_EQ(red, buffer.GetPixel(40, 40)) << c.param;
    EXPECT_EQ(red, buffer.GetPixel(71, 55)) << c.param;  // the second tile
    EXPECT_EQ(0x101010u, buffer.GetPixel(39, 40));
    EXPECT_EQ(0x101010u, buffer.GetPixel(72, 40));
    EXPECT_EQ(0x101010u, buffer.GetPixel(40, 56));
  }
  // Positions left of the view round toward minus infinity, one pixel at a time.
  buffer.FillRect(nullptr, 0x101010, 0, 0);
  s[slot].param = 0;
  s[slot].tilesX = 1;
  s[slot].x = -128;  // half a pixel left of the level
  s[slot].y = 0;
  s[slot].Render(&buffer, 0, 0);
  EXPECT_EQ(0x0000FFu, buffer.GetPixel(14, 0));
  EXPECT_EQ(0x101010u, buffer.GetPixel(15, 0));
}

TEST(EntityDrawing, AFlyingEntityThatLeavesTheViewIsFreedAndMeetsNoOne) {
  Scene s;
  s.Type(MOVER).flags = ENTITY_OFFVIEW;
  s.Type(MOVER).collision = COLLIDE_SPRITE | COLLIDE_SIDES;
  s.Type(MOVER).script = 4;  // a projectile flying left at 256 units a ms
  s.Type(MOVER).value0 = 2048;
  s.Type(MOVER).frameCount = 1;
  s.Type(MOVER).frameTime = 60000;
  const uint16_t shot = s.Make(MOVER, 8, 100, 3072);  // angle 3072: left
  s.Step(10);
  EXPECT_EQ(MOVER, s[shot].type);
  EXPECT_EQ(-10 * 256, s[shot].x);
  s.Step(22);  // right side 16 pixels left of the view: kept
  EXPECT_EQ(MOVER, s[shot].type);
  s.Step(1);
  EXPECT_EQ(0, s[shot].type);
  EXPECT_EQ(0, s[shot].collision);
}

}  // namespace
