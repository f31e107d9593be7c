// ClassEntity: one slot of an array of 256 entities (the level's and the
// island map's). A slot is free (type 0) or holds an entity of a type; the
// type indexes the entity-information table (MAINDATA.entityInfo), which
// gives its picture, size, animation, flags, sounds and behaviour script.
// OnCreate (re)initialises a slot as a type and applies the creation rules
// of the types that act at once (pick-ups, spawners, chooser entities).
//
// Who calls what: the owning screen links every slot (LinkData) each time it
// starts, before it creates entities; the play loop calls the behaviour of
// every slot once a step (message 1), then the box-contact pass, takes the
// moved positions over, applies the off-view rule, and later runs the
// sprite-overlap pass (game/collide.cpp); the renderer calls Render.
//
// Units: positions are 24.8 fixed point (256 a pixel), OnCreate and Spawn
// take pixel centres, times are ms, angles 4096 a turn.
//
// Every type, transform type, script number and parameter that comes from a
// file is bounded before it is used as an index: a type of 300 or more is
// never created, a script number of 64 or more gives no behaviour, and the
// rules that index by their parameter act only on parameters within the table.
//
// Main thread only. Behaviours and creation rules create and free slots of
// the same array while a pass runs; every pass reads the slots afresh after
// each call.
#pragma once
#include <cstdint>

#include "game/maindata.h"
#include "platform/ytypes.h"

class Y2DSurface;

constexpr uint32_t kEntitySlots = 256;
// Types whose flags hold ENTITY_LOWSLOT take only slots below this.
constexpr uint32_t kEntityLowSlots = 192;
constexpr uint16_t kNoSlot = 0xFFFF;

// Entity flags (ClassEntity.flags and the entity-information flags).
enum : uint16_t {
  ENTITY_MIRRORED = 0x0001,   // the animation runs leftward on the sheet
  ENTITY_OFFVIEW = 0x0004,    // freed once it leaves the view
  ENTITY_SOLID = 0x0008,      // contact with it stops projectiles and the hero
  ENTITY_BLINK = 0x0010,      // hidden this frame
  ENTITY_LAYERS = 0x00E0,     // drawing layer in the level
  ENTITY_HARMFUL = 0x0100,    // touching it hurts the hero
  ENTITY_WEAPON = 0x0200,
  ENTITY_CLIMBABLE = 0x0400,
  ENTITY_PICKUP = 0x0800,
  ENTITY_LOWSLOT = 0x1000,    // allocated below slot 192 only
  ENTITY_REALTIME = 0x4000,   // its clock ignores time stop
};

// Collision bits (ClassEntity.collision): which sides of the box are solid,
// and whether it takes part in the sprite-overlap pass.
enum : uint8_t {
  COLLIDE_TOP = 1,
  COLLIDE_BOTTOM = 2,
  COLLIDE_LEFT = 4,
  COLLIDE_RIGHT = 8,
  COLLIDE_SIDES = 15,
  COLLIDE_SPRITE = 16,
};

// Messages to a behaviour. The contact messages name the receiver's side
// that met the other entity; their param is the other slot.
enum : uint8_t {
  EMSG_FRAME = 1,
  EMSG_TOUCH = 3,
  EMSG_TOP = 4,
  EMSG_BOTTOM = 5,
  EMSG_LEFT = 6,
  EMSG_RIGHT = 7,
  EMSG_AGAIN = 16,   // after a result of EMSG_RESULT_AGAIN (play loop)
  EMSG_ALL = 17,     // after a result of EMSG_RESULT_ALL (play loop)
};
enum : uint32_t { EMSG_RESULT_AGAIN = 128, EMSG_RESULT_ALL = 129 };

// Effect flags of ClassEntity.effectFlags (the blit flags DrawSprite takes).
enum : uint8_t { EFFECT_OPACITY = 8, EFFECT_ADDITIVE = 16, EFFECT_SUBTRACTIVE = 32 };

class ClassEntity {
 public:
  ClassEntity();  // a free slot, not linked

  void LinkData(MAINDATA* data, ClassEntity* first, uint16_t index);

  // x, y: the centre in pixels. Type 0 frees the slot, and so does a type
  // outside the table. Needs LinkData, and MAINDATA's player, config and
  // coreData->math; a null graphics or sound service draws or plays nothing.
  void OnCreate(int32_t x, int32_t y, uint16_t type, int32_t param, uint8_t tilesX, uint8_t tilesY,
                uint16_t transformType, int32_t param2);
  void Destroy();
  // The first free slot for the type: below 192 for types with ENTITY_LOWSLOT,
  // else below 256; kNoSlot when none is free or the type is outside the table.
  uint16_t SearchAvailable(uint16_t type);
  // Creates an entity in the first free slot at this entity's centre plus
  // (dx, dy) pixels; its slot or kNoSlot.
  uint16_t Spawn(uint16_t type, int32_t param, int32_t dx, int32_t dy, uint8_t tilesX, uint8_t tilesY,
                 uint16_t transformType, int32_t param2);
  // Makes transformType (param = param2) beside it, plays the transform
  // sound and becomes its record's transform type (0: the slot is freed).
  void TransForm();

  void SetBoundingRect();
  uint32_t GetAniSheetX();  // linear sheet position of the current frame
  void Render(Y2DSurface* buffer, int32_t viewX, int32_t viewY);
  // Frees an entity with ENTITY_OFFVIEW once its box is 16 pixels or more
  // outside the 320 x 240 view at (viewX, viewY), 24.8.
  void CheckBoundaries(int32_t viewX, int32_t viewY);

  // Centre in pixels, as creation rules and spawns use it.
  int32_t CentreX() const { return x / 256 + width / 2; }
  int32_t CentreY() const { return y / 256 + height / 2; }
  // The creation rules' "create T (p)": T in the first free slot at this
  // entity's centre, 1 x 1, no transform type; its slot or kNoSlot.
  uint16_t Create(uint16_t newType, int32_t newParam) { return Spawn(newType, newParam, 0, 0, 1, 1, 0, 0); }
  // The same at a given centre in pixels, with a transform type and param2.
  uint16_t CreateAt(int32_t cx, int32_t cy, uint16_t newType, int32_t newParam, uint16_t newTransform = 0,
                    int32_t newParam2 = 0);
  // Calls the slot's behaviour with a message when it has one; its result, or 0.
  uint32_t Send(uint8_t message, uint32_t param, int32_t* keys = nullptr, uint32_t elapsed = 0);
  const ENTITYINFO& Info() const { return mainData->entityInfo[type]; }

  // --- Collision passes over the whole array (game/collide.cpp). Called on
  // any slot of the array; the level uses slot 0.
  void BoxColission();
  void BoxColissionOld();  // every overlapping pair, moving or not
  void SpriteColission();

  // --- Effect and spawner behaviours, scripts 1 to 12 (game/behave_effects.cpp).
  uint32_t RMoveTimeOut(int32_t* keys, uint32_t elapsed, uint8_t message, uint32_t param);
  uint32_t RMoveAniTimeOut(int32_t* keys, uint32_t elapsed, uint8_t message, uint32_t param);
  uint32_t RMoveBullet(int32_t* keys, uint32_t elapsed, uint8_t message, uint32_t param);
  uint32_t RMoveBulletOut(int32_t* keys, uint32_t elapsed, uint8_t message, uint32_t param);
  uint32_t RMoveBreakBlock(int32_t* keys, uint32_t elapsed, uint8_t message, uint32_t param);
  uint32_t RMoveStarSpawn(int32_t* keys, uint32_t elapsed, uint8_t message, uint32_t param);
  uint32_t RMoveFallDrop(int32_t* keys, uint32_t elapsed, uint8_t message, uint32_t param);
  uint32_t RMoveBlockPart(int32_t* keys, uint32_t elapsed, uint8_t message, uint32_t param);
  uint32_t RMoveSeedPart(int32_t* keys, uint32_t elapsed, uint8_t message, uint32_t param);
  uint32_t RMoveFruitSlot(int32_t* keys, uint32_t elapsed, uint8_t message, uint32_t param);
  uint32_t RMoveBncSpawn(int32_t* keys, uint32_t elapsed, uint8_t message, uint32_t param);
  uint32_t RMoveFireworks(int32_t* keys, uint32_t elapsed, uint8_t message, uint32_t param);

  // --- The hero, script 30 (game/behave_hero.cpp).
  uint32_t PMoveVostrel(int32_t* keys, uint32_t elapsed, uint8_t message, uint32_t param);
  // --- Bouncers, script 38 (game/behave_bouncers.cpp).
  uint32_t BMoveBouncer(int32_t* keys, uint32_t elapsed, uint8_t message, uint32_t param);
  // --- Weapons, scripts 44 to 47 (game/behave_weapons.cpp).
  uint32_t WMoveRope(int32_t* keys, uint32_t elapsed, uint8_t message, uint32_t param);
  uint32_t WMoveSword(int32_t* keys, uint32_t elapsed, uint8_t message, uint32_t param);
  uint32_t WMoveGun(int32_t* keys, uint32_t elapsed, uint8_t message, uint32_t param);
  uint32_t WMoveHarpoon(int32_t* keys, uint32_t elapsed, uint8_t message, uint32_t param);
  // --- Item and show behaviours, scripts 20 to 24 (game/behave_items.cpp).
  uint32_t AMoveSpawnSpecial(int32_t* keys, uint32_t elapsed, uint8_t message, uint32_t param);
  uint32_t AMoveScore(int32_t* keys, uint32_t elapsed, uint8_t message, uint32_t param);
  uint32_t AMovePupBounce(int32_t* keys, uint32_t elapsed, uint8_t message, uint32_t param);
  uint32_t AMoveItemIntro(int32_t* keys, uint32_t elapsed, uint8_t message, uint32_t param);
  uint32_t AMoveStreamFire(int32_t* keys, uint32_t elapsed, uint8_t message, uint32_t param);
  // --- The head creature and its spike, scripts 40 and 41 (game/behave_head.cpp).
  uint32_t DMoveHead(int32_t* keys, uint32_t elapsed, uint8_t message, uint32_t param);
  uint32_t DMoveTail(int32_t* keys, uint32_t elapsed, uint8_t message, uint32_t param);
  // --- Platforms and switch blocks, scripts 54 and 55 (game/behave_platforms.cpp).
  uint32_t OMovePlatform(int32_t* keys, uint32_t elapsed, uint8_t message, uint32_t param);
  uint32_t OMoveSwitch(int32_t* keys, uint32_t elapsed, uint8_t message, uint32_t param);

  // Fields, in order.
  MAINDATA* mainData;
  ClassEntity* slots;  // slot 0 of this array
  int16_t sheetX;      // linear sheet position of the first frame
  int16_t sheetY;      // sheet row
  uint16_t frameCount;
  uint16_t frameTime;  // ms a frame
  uint8_t effectFlags;
  tagRECT bounds;  // collision box, pixels from the top left corner
  uint8_t fresh;   // created since the level's last behaviour pass
  int32_t x, y;    // top left, 24.8: as drawn and as tested
  int32_t newX, newY;  // where the behaviour moves it this frame
  int32_t probeX, probeY;
  int32_t homeX, homeY;
  int32_t targetX, targetY;
  int32_t work1, work2;
  int32_t param;  // negative: not drawn, not in the sprite pass
  uint32_t frameBase;
  uint32_t param2;
  uint32_t value1, value2, value3;
  uint32_t value0;
  uint32_t aniClock;
  uint16_t slot;
  uint16_t type;
  uint16_t width, height;  // one tile, pixels
  uint16_t flags;
  uint16_t transformType;
  uint8_t collision;
  uint8_t tilesX, tilesY;
  EntityScript script;

 private:
  void ApplyTypeRules();
  void ApplyScriptRules();
  void SetTopLeft(int32_t cx, int32_t cy);
  // Box sides at the position before this frame's move, pixels.
  int32_t Left() const { return (x >> 8) + bounds.left; }
  int32_t Right() const { return (x >> 8) + bounds.right; }
  int32_t Top() const { return (y >> 8) + bounds.top; }
  int32_t Bottom() const { return (y >> 8) + bounds.bottom; }
  friend struct EntityCollide;
};

// Creation nesting deeper than this frees the slot instead: a damaged table
// whose creation rules and transform types form a cycle ends there.
constexpr uint32_t kMaxCreateDepth = 32;

// The drawing layers of a slot array, in the order they are drawn: flag 0x20,
// then none of 0x20, 0x40 and 0x80, then 0x40, then 0x80.
constexpr uint32_t kEntityRenderLayers = 4;
// Draws the entities of one layer (blink-hidden ones are not drawn), view
// position in 24.8.
void Entity_RenderLayer(ClassEntity* slots, uint32_t layer, Y2DSurface* buffer, int32_t viewX, int32_t viewY);
