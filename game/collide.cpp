// The two collision passes over an entity array. Neither moves anything:
// they tell behaviours that entities meet, and the behaviours react.
//
// Box contact compares, in three sub-passes (vertical move, horizontal move,
// both), the boxes of pairs of which at least one moved; the sides are taken
// at the positions before the move, with a tolerance of 4 pixels for which
// side was met. Sprite overlap tests the drawn pixels of the current frames
// on the sprite sheet's mask.
//
// Behaviours called from a pass may change or free any slot: every test
// reads the slots afresh; the range and the moved flags are fixed per sub-pass.
#include "game/entity.h"
#include "game/graphics.h"

namespace {

constexpr int32_t kTolerance = 4;

enum class SubPass { Vertical, Horizontal, Combined };

// One past the highest slot with collision bits; 0 when none has any.
uint32_t Range(const ClassEntity* slots) {
  for (uint32_t i = kEntitySlots; i > 0; --i)
    if (slots[i - 1].collision != 0) return i;
  return 0;
}

// Strict overlap of two boxes placed at (ax, ay) and (bx, by), 24.8.
bool Overlap(const ClassEntity& a, int32_t ax, int32_t ay, const ClassEntity& b, int32_t bx, int32_t by) {
  return (ax >> 8) + a.bounds.left < (bx >> 8) + b.bounds.right &&
         (bx >> 8) + b.bounds.left < (ax >> 8) + a.bounds.right &&
         (ay >> 8) + a.bounds.top < (by >> 8) + b.bounds.bottom &&
         (by >> 8) + b.bounds.top < (ay >> 8) + a.bounds.bottom;
}

}  // namespace

// The box tests of one pair, with the private sides of ClassEntity.
struct EntityCollide {
  static void Pair(ClassEntity* slots, uint32_t i, uint32_t j, uint8_t first, uint8_t second) {
    slots[i].Send(first, j);
    slots[j].Send(second, i);
  }

  // i above j (first case) or j above i (second case).
  static void VerticalAbove(ClassEntity* s, uint32_t i, uint32_t j) {
    const ClassEntity &a = s[i], &b = s[j];
    if ((a.y < a.probeY || b.probeY < b.y) && (a.collision & COLLIDE_BOTTOM) && (b.collision & COLLIDE_TOP))
      Pair(s, i, j, EMSG_BOTTOM, EMSG_TOP);
  }
  static void VerticalBelow(ClassEntity* s, uint32_t i, uint32_t j) {
    const ClassEntity &a = s[i], &b = s[j];
    if ((a.probeY < a.y || b.y < b.probeY) && (a.collision & COLLIDE_TOP) && (b.collision & COLLIDE_BOTTOM))
      Pair(s, i, j, EMSG_TOP, EMSG_BOTTOM);
  }
  static void Vertical(ClassEntity* s, uint32_t i, uint32_t j) {
    if (s[i].Bottom() - kTolerance < s[j].Top())
      VerticalAbove(s, i, j);
    else if (s[j].Bottom() - kTolerance <= s[i].Top())
      VerticalBelow(s, i, j);
  }
  static void Horizontal(ClassEntity* s, uint32_t i, uint32_t j) {
    const ClassEntity &a = s[i], &b = s[j];
    if (a.Right() - kTolerance < b.Left()) {
      if ((a.x < a.probeX || b.probeX < b.x) && (a.collision & COLLIDE_RIGHT) && (b.collision & COLLIDE_LEFT))
        Pair(s, i, j, EMSG_RIGHT, EMSG_LEFT);
    } else if (b.Right() - kTolerance <= a.Left()) {
      if ((a.probeX < a.x || b.x < b.probeX) && (a.collision & COLLIDE_LEFT) && (b.collision & COLLIDE_RIGHT))
        Pair(s, i, j, EMSG_LEFT, EMSG_RIGHT);
    }
  }
  static void Combined(ClassEntity* s, uint32_t i, uint32_t j) {
    if (s[i].Bottom() - kTolerance < s[j].Top())
      VerticalAbove(s, i, j);
    else if (s[i].Top() < s[j].Bottom() - kTolerance)
      Horizontal(s, i, j);
    else
      VerticalBelow(s, i, j);
  }

  // One sub-pass; movingOnly false examines every overlapping pair.
  static void Run(ClassEntity* s, SubPass pass, bool movingOnly) {
    const uint32_t n = Range(s);
    bool moved[kEntitySlots] = {};
    for (uint32_t k = 0; k < n; ++k) {
      ClassEntity& e = s[k];
      const bool movedX = e.newX != e.x, movedY = e.newY != e.y;
      e.probeX = pass == SubPass::Vertical ? e.x : e.newX;
      e.probeY = pass == SubPass::Horizontal ? e.y : e.newY;
      const bool moving = pass == SubPass::Vertical ? movedY : pass == SubPass::Horizontal ? movedX : movedX || movedY;
      moved[k] = moving && (e.collision & COLLIDE_SIDES) != 0;
    }
    for (uint32_t i = 0; i < n; ++i) {
      for (uint32_t j = i + 1; j < n; ++j) {
        if ((s[i].collision & COLLIDE_SIDES) == 0) break;
        if (movingOnly && !moved[i] && !moved[j]) continue;
        const ClassEntity &a = s[i], &b = s[j];
        if (!Overlap(a, a.probeX, a.probeY, b, b.probeX, b.probeY)) continue;
        switch (pass) {
          case SubPass::Vertical:
            Vertical(s, i, j);
            break;
          case SubPass::Horizontal:
            Horizontal(s, i, j);
            break;
          case SubPass::Combined:
            Combined(s, i, j);
            break;
        }
      }
    }
  }
};

void ClassEntity::BoxColission() {
  EntityCollide::Run(slots, SubPass::Vertical, true);
  EntityCollide::Run(slots, SubPass::Horizontal, true);
  EntityCollide::Run(slots, SubPass::Combined, true);
}

void ClassEntity::BoxColissionOld() {
  EntityCollide::Run(slots, SubPass::Vertical, false);
  EntityCollide::Run(slots, SubPass::Horizontal, false);
  EntityCollide::Run(slots, SubPass::Combined, false);
}

void ClassEntity::SpriteColission() {
  ClassGraphics* graphics = mainData->graphics;
  if (graphics == nullptr) return;  // no sheet, no mask to test
  const uint32_t n = Range(slots);
  for (uint32_t i = 0; i < n; ++i) {
    for (uint32_t j = i + 1; j < n; ++j) {
      ClassEntity &a = slots[i], &b = slots[j];
      if (!(a.collision & COLLIDE_SPRITE) || !(b.collision & COLLIDE_SPRITE) || a.param < 0 || b.param < 0) continue;
      if (!Overlap(a, a.x, a.y, b, b.x, b.y)) continue;
      if (!graphics->CollideSprite(a.x >> 8, a.y >> 8, static_cast<int32_t>(a.GetAniSheetX()), a.sheetY, a.width,
                                   a.height, a.tilesX, a.tilesY, b.x >> 8, b.y >> 8,
                                   static_cast<int32_t>(b.GetAniSheetX()), b.sheetY, b.width, b.height, b.tilesX,
                                   b.tilesY))
        continue;
      EntityCollide::Pair(slots, i, j, EMSG_TOUCH, EMSG_TOUCH);
    }
  }
}
