/*
 * Runs the lifetime of entities kept in a fixed array of slots, each entity reaching the array
 * through LinkData. OnCreate fills a slot from the record of its type, places it by its centre in
 * units of 1/256 pixel, plays the create sound and then applies per-type and per-script rules;
 * type 0 marks a free slot, and Destroy is OnCreate with type 0. Rules may Create, Spawn or
 * TransForm, which re-enter OnCreate on other slots or on the same one, so the nesting is counted.
 * Rendering, bounding rectangles and off-view removal read the fields those rules leave.
 */
#include "game/entity.h"

#include "foundation/records/yarvrecords.h"
#include "foundation/ymod_math.h"
#include "game/gamecfg.h"
#include "game/graphics.h"
#include "game/player.h"
#include "game/sound.h"

namespace {

// Creation nests (rules that create or transform); a file's cycle must end.
uint32_t createDepth = 0;

// The destructor runs on every return from OnCreate, the early one for type 0 included, so the
// count always falls back.
struct DepthGuard {
  DepthGuard() { ++createDepth; }
  ~DepthGuard() { --createDepth; }
};

// 32-bit results that wrap as the console's arithmetic does, without
// signed overflow.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

ClassYMath& Math(MAINDATA* data) { return *data->coreData->math; }

void PlaySfx(MAINDATA* data, uint32_t id) {
  if (id != 0 && data->sound != nullptr) data->sound->PlaySfx(id);
}

// Cheat indices of the configuration's unlocked and switched-on bytes.
enum : uint32_t { CHEAT_SEEDS = 2, CHEAT_SPECIAL = 5, kCheats = 6 };

// Reads the switched-on byte; the unlocked byte of the same cheat lives at CFG_CHEAT_UNLOCKED.
bool CheatOn(MAINDATA* data, uint32_t cheat) { return data->config[CFG_CHEAT_ON + cheat] != 0; }

}  // namespace

ClassEntity::ClassEntity()
    : mainData(nullptr),
      slots(nullptr),
      sheetX(0),
      sheetY(0),
      frameCount(0),
      frameTime(0),
      effectFlags(0),
      bounds{0, 0, 0, 0},
      fresh(0),
      x(0),
      y(0),
      newX(0),
      newY(0),
      probeX(0),
      probeY(0),
      homeX(0),
      homeY(0),
      targetX(0),
      targetY(0),
      work1(0),
      work2(0),
      param(0),
      frameBase(0),
      param2(0),
      value1(0),
      value2(0),
      value3(0),
      value0(0),
      aniClock(0),
      slot(0),
      type(0),
      width(0),
      height(0),
      flags(0),
      transformType(0),
      collision(0),
      tilesX(0),
      tilesY(0),
      script(nullptr) {}

// Needed before any creation, since OnCreate reads mainData and SearchAvailable walks slots.
void ClassEntity::LinkData(MAINDATA* data, ClassEntity* first, uint16_t index) {
  mainData = data;
  slots = first;
  slot = index;
}

// Coordinates are 1/256 pixel: a 16-pixel-wide entity centred at 100 gets x = (100 - 8) * 256 =
// 23552.
void ClassEntity::SetTopLeft(int32_t cx, int32_t cy) {
  x = Wrap((static_cast<int64_t>(cx) - width / 2) * 256);
  y = Wrap((static_cast<int64_t>(cy) - height / 2) * 256);
}

void ClassEntity::OnCreate(int32_t cx, int32_t cy, uint16_t newType, int32_t newParam, uint8_t newTilesX,
                           uint8_t newTilesY, uint16_t newTransform, int32_t newParam2) {
  DepthGuard depth;
  // A type outside the table, or creation nested past any sane chain, frees
  // the slot; so does a transform type outside the table become none.
  if (newType >= kEntityInfoCount || createDepth > kMaxCreateDepth) newType = 0;
  if (newTransform >= kEntityInfoCount) newTransform = 0;

  type = newType;
  tilesX = newTilesX;
  tilesY = newTilesY;
  param = newParam;
  transformType = newTransform;
  param2 = static_cast<uint32_t>(newParam2);
  aniClock = 0;
  frameBase = 0;
  work1 = work2 = 0;
  fresh = 1;

  const ENTITYINFO& info = mainData->entityInfo[type];
  sheetX = static_cast<int16_t>(info.sheetX);
  sheetY = static_cast<int16_t>(info.sheetY);
  value0 = info.value0;
  value1 = info.value1;
  value2 = info.value2;
  value3 = info.value3;
  width = info.width;
  height = info.height;
  frameCount = info.frameCount;
  frameTime = info.frameTime;
  effectFlags = info.effect;
  flags = info.flags;
  // A free slot has no behaviour and no collision, whatever record 0 holds.
  collision = type != 0 ? info.collision : 0;
  // A script index outside the table leaves no script, and Send then returns 0.
  script = type != 0 && info.script < kEntityScriptCount ? mainData->entityScripts[info.script] : nullptr;

  SetTopLeft(cx, cy);
  // The next position, probe, home and target all start at the new top-left.
  newX = probeX = homeX = targetX = x;
  newY = probeY = homeY = targetY = y;
  // A freed slot plays no sound and runs no rules.
  if (type == 0) return;

  PlaySfx(mainData, info.createSound);
  ApplyTypeRules();
  // Type rules may Destroy or TransForm, which changes the type this slot holds.
  if (type != 0) ApplyScriptRules();  // for the type the slot holds now
}

void ClassEntity::ApplyTypeRules() {
  ClassPlayer& player = *mainData->player;
  uint8_t* config = mainData->config;
  const bool instant = player.gameType == GAME_INSTANT;
  switch (type) {
    // Render skips a negative param, so the spawner stays hidden while value0 holds its delay.
    case 1:  // delayed spawner: hidden, becomes its transform type after param ms
      value0 = static_cast<uint32_t>(param);
      param = -1;
      break;
    // powerUps[0] goes back to 0 after 6, so the chain runs 229 to 235; in an instant game
    // reaching 7 adds a card while cards[2] is below 12.
    case 3:  // score chain: 229 .. 235 while the timer runs
      Create(static_cast<uint16_t>(229 + player.powerUps[0]), 0);
      player.powerTimers[0] = 1000;
      ++player.powerUps[0];
      if (instant && player.cards[2] < 12 && player.powerUps[0] >= 7) ++player.cards[2];
      if (player.powerUps[0] > 6) player.powerUps[0] = 0;
      TransForm();
      break;
    case 4:
      player.heroLost = 1;
      Destroy();
      break;
    case 5:
      Create(static_cast<uint16_t>(229 + player.powerUps[1]), 0);
      player.powerTimers[1] = 400;
      ++player.powerUps[1];
      if (instant && player.letter == INSTANT_ENDURANCE && player.cards[1] < 15) {
        if (player.powerUps[1] >= 2)
          ++player.cards[1];
        else
          player.cards[1] = 0;
      }
      // Capped at 3, so this chain creates types 229 to 232.
      if (player.powerUps[1] > 3) player.powerUps[1] = 3;
      TransForm();
      break;
    case 6:
      if (player.seeds < 99) ++player.seeds;
      TransForm();
      break;
    case 7:  // frees an endurance cell
      if (param >= 0 && param < static_cast<int32_t>(ClassPlayer::kCells)) player.cells[param] = 0;
      Destroy();
      break;
    case 8:  // bonus card param unlocks cheat param
      if (param >= 0 && param < static_cast<int32_t>(kCheats) && config[CFG_CHEAT_UNLOCKED + param] == 0)
        config[CFG_CHEAT_UNLOCKED + param] = 1;
      Destroy();
      break;
    // Reaching a count in kEvents opens its cell; in the goldmine game each piece also has a
    // 1-in-100 chance to open cell 6.
    case 9: {  // a gold piece or block counted in an instant game
      ++player.instantCounter;
      if (player.letter == INSTANT_GOLDMINE) {
        static const struct {
          uint32_t count;
          uint8_t cell;
        } kEvents[] = {{100, 0}, {200, 3}, {225, 7}, {250, 5}, {300, 8}};
        for (const auto& e : kEvents)
          if (player.instantCounter == e.count) player.cells[e.cell] = 1;
        const uint32_t r = Math(mainData).Rand();
        if (r % 100 == 0 && player.cells[6] == 0) player.cells[6] = 1;
      }
      Destroy();
      break;
    }
    case 12: {  // a row of stars fanned around straight up
      // Stars step 96 apart downwards from value1, centred on 4096: param 3 gives 4192, 4096 and
      // 4000. A negative param creates none.
      value1 = static_cast<uint32_t>(param) * 48u + 4048u;
      // One star a slot at most: a damaged param must not loop for ever.
      const int32_t count = param < static_cast<int32_t>(kEntitySlots) ? param : kEntitySlots;
      for (int32_t i = 0; i < count; ++i) Create(51, static_cast<int32_t>(value1 - 96u * static_cast<uint32_t>(i)));
      Destroy();
      break;
    }
    case 15:
      Create(static_cast<uint16_t>(230 + player.powerUps[2]), 0);
      player.powerTimers[2] = 400;
      if (player.powerUps[2] < 3) ++player.powerUps[2];
      TransForm();
      break;
    case 16: {  // a random fan of type 256
      static const int32_t kFan3[] = {3584, 4096, 4608};
      static const int32_t kFan4[] = {3712, 3968, 4224, 4480};
      static const int32_t kFan2[] = {3840, 4352};
      // Half the time three shots; otherwise four or two with equal chance.
      const uint32_t first = Math(mainData).Rand();
      if (first % 2 == 0) {
        for (int32_t p : kFan3) Create(256, p);
      } else {
        const uint32_t second = Math(mainData).Rand();
        if (second % 2 == 1) {
          for (int32_t p : kFan4) Create(256, p);
        } else {
          for (int32_t p : kFan2) Create(256, p);
        }
      }
      TransForm();
      break;
    }
    case 17: {  // wave chooser: a selector in cells, previews at its markers
      // value1 is 2 whenever cells[1] is set, else 1 when cells[0] is set, else 0; that cell
      // records param + 1.
      value1 = 0;
      if (player.cells[0] != 0) value1 = 1;
      if (player.cells[1] != 0) value1 = 2;
      player.cells[value1] = static_cast<uint8_t>(param + 1);
      static const uint16_t kWaveTypes[] = {128, 131, 125};
      transformType = param >= 0 && param < 3 ? kWaveTypes[param] : 148;
      for (uint32_t i = 0; i < kEntitySlots; ++i) {
        ClassEntity& marker = slots[i];
        // Each type 11 marker whose param matches the chosen cell gets a type 257 preview of the
        // wave type.
        if (marker.type == 11 && marker.param == static_cast<int32_t>(value1))
          marker.CreateAt(marker.CentreX(), marker.CentreY(), 257, 0, transformType, 0);
      }
      Destroy();
      break;
    }
    case 50:
    case 51:
    case 53:  // animations start out of step
      // Pixel x plus y times 4: an entity at (10, 20) pixels starts with aniClock 120.
      aniClock = static_cast<uint32_t>(Wrap((static_cast<int64_t>(x) + y) / 256 * 4));
      break;
    case 55:  // bonus card: becomes a type 8 of its index when picked up
      if (param >= 0 && param < static_cast<int32_t>(kCheats) && config[CFG_CHEAT_UNLOCKED + param] == 0 &&
          player.cheater == 0) {
        param2 = static_cast<uint32_t>(param);
        transformType = 8;
      } else {
        Destroy();
      }
      break;
    case 57:
    case 58:
    case 59:
    case 60:
    case 61:
    case 62:
    case 63:
    case 64:
    case 65: {  // a param of p gives a p % chance to appear
      // A param over 100 sets value0 and always keeps the entity, since Rand() % 100 is 0..99.
      if (param > 100) value0 = 1;
      const int32_t r = static_cast<int32_t>(Math(mainData).Rand() % 100);
      // Param 30 keeps it for 30 of the 100 results; a kept one gets param 0, so it is shown.
      if (r >= param)
        Destroy();
      else
        param = 0;
      break;
    }
    case 75:  // harpoon: its rope
      // value3 keeps the rope's slot, kNoSlot when none was free.
      value3 = Create(76, slot);
      break;
    case 76:
      if (player.powerHarpoon != 0) {
        frameBase = 1;
        value2 *= 12;
        value0 *= 3;
      }
      break;
    case 78:  // sword: follows the slot in param
      if (param < 0 || param >= static_cast<int32_t>(kEntitySlots)) {
        Destroy();
      } else {
        value3 = static_cast<uint32_t>(param);
        // value3 keeps the followed slot; param takes that slot's value1.
        param = static_cast<int32_t>(slots[param].value1);
      }
      break;
    case 79: {  // seed shot
      const int32_t oldY = y;
      // Moved 2048, that is 8 pixels, down, while newY keeps the old position.
      y = Wrap(static_cast<int64_t>(y) + 2048);
      newY = oldY;
      const bool special = CheatOn(mainData, CHEAT_SPECIAL);
      const bool unlimited = CheatOn(mainData, CHEAT_SEEDS);
      if (param == 0 && special && (player.seeds >= 3 || unlimited)) {
        // Each side shot runs this same rule and uses a seed, so with 3 seeds the side shots and
        // this one leave 0.
        Create(79, 128);
        Create(79, 3968);
      }
      if (!unlimited) {
        if (player.seeds == 0) {
          Destroy();
          break;
        }
        --player.seeds;
      }
      // The main shot's picture moves one height up, side shots two.
      if (special) sheetY = static_cast<int16_t>(sheetY - (param != 0 ? 2 * height : height));
      break;
    }
    case 80:
      // Param 0 creates seven more at 512..3584, whose frames are param / 512, 1 to 7.
      frameBase = static_cast<uint32_t>(param / 512);
      if (param == 0)
        for (int32_t p = 512; p <= 3584; p += 512) Create(80, p);
      break;
    case 100:  // the hero
      if (param <= 31) frameBase = value1 + 30;
      break;
    case 122:
      targetX = 0;
      // Both bytes take value0 cut to 8 bits.
      player.bossHealth = player.bossHealthMax = static_cast<uint8_t>(value0);
      break;
    case 123:
      if (param >= 1) sheetY = static_cast<int16_t>(sheetY + height);
      break;
    case 124: {
      const int32_t px = x / 256, py = y / 256;
      CreateAt(px + 4 - width + width / 2, py - 32 + height / 2, 123, 1);
      CreateAt(px + width - 4 + width / 2, py - 32 + height / 2, 123, 0);
      CreateAt(px - 2 + width / 2, py - 44 + height / 2, 122, 0);
      break;
    }
    case 126:
    case 127:
    case 129:
    case 130:
    case 132:
    case 133:
    case 138:
    case 139:
    case 149:
      if (param % 2 == 1) frameBase = 1;
      break;
    case 182:
    case 183:  // switch blocks: see-through and not solid in the other state
      // 182 in switch state 0 and 183 in state 1 become see-through and lose ENTITY_SOLID.
      if (player.switchState == (type == 182 ? 0 : 1)) {
        effectFlags |= EFFECT_OPACITY;
        flags &= static_cast<uint16_t>(~ENTITY_SOLID);
      }
      break;
    case 184:
    case 185:
      if (player.switchState == (type == 184 ? 0 : 1)) frameBase = 1;
      break;
    case 228:  // seed gun: follows the slot in param
      if (param < 0 || param >= static_cast<int32_t>(kEntitySlots)) {
        Destroy();
      } else {
        value3 = static_cast<uint32_t>(param);
        frameBase = slots[param].value1 != 0 ? 1 : 0;
        param = 0;
      }
      break;
    case 229:
    case 230:
    case 231:
    case 232:
    case 233:
    case 234:
    case 235: {
      static const uint32_t kPoints[] = {10, 25, 50, 100, 250, 500, 1000};
      // Indexed by type: 229 scores 10, 235 scores 1000.
      player.score += kPoints[type - 229];
      break;
    }
    case 250:
      frameBase = static_cast<uint32_t>(param / 4096);
      break;
    case 252:
      param = 1;
      break;
    case 257: {  // shows the picture of its transform type, same centre
      // The centre is kept while the picture's size is taken, so the preview stays centred where
      // it was created.
      const int32_t cx = CentreX(), cy = CentreY();
      const ENTITYINFO& picture = mainData->entityInfo[transformType];
      sheetX = static_cast<int16_t>(picture.sheetX);
      sheetY = static_cast<int16_t>(picture.sheetY);
      width = picture.width;
      height = picture.height;
      SetTopLeft(cx, cy);
      newX = x;
      newY = y;
      transformType = 0;
      break;
    }
    default:
      break;
  }
}

void ClassEntity::ApplyScriptRules() {
  const ENTITYINFO& info = Info();
  // Chosen by the record's script index, not by type.
  switch (info.script) {
    case 8:  // block fragments
      if (value0 != 0) {
        if (param == 0 || param == 2) {
          aniClock += 4u * frameTime;
          sheetY = static_cast<int16_t>(info.sheetY + 8);
        }
        // Fragments with value0 set move with work1 -300; type 261 with -225; the others with 0 or
        // -300 by param.
        work1 = -300;
      } else if (type == 261) {
        work1 = -225;
      } else {
        work1 = param == 0 || param == 2 ? 0 : -300;
      }
      break;
    case 23:  // items that blink in
      if (param == 0) {
        const uint32_t r = Math(mainData).Rand();
        // Param 0 becomes a random -1 to -4, hiding the item from Render.
        param = -1 - static_cast<int32_t>(r & 3);
      }
      if (param > 8) param = 10;
      // Entity_RenderLayer skips blinking entities.
      flags |= ENTITY_BLINK;
      fresh = 0;
      break;
    case 38:  // bouncers
      // Param 0..15 is decoded once: param % 4 of 2 or 3 makes it harmless and see-through, an odd
      // param sets work1 to 1 and an even one to -1, and param / 4 goes to value1. Param 16 then
      // marks it done.
      if (param <= 15) {
        if (param % 4 >= 2) {
          collision = 0;
          flags &= static_cast<uint16_t>(~ENTITY_HARMFUL);
          effectFlags |= EFFECT_OPACITY;
        }
        work1 = param % 2 != 0 ? 1 : -1;
        value1 = static_cast<uint32_t>(param / 4);
        param = 16;
        work2 = -240;
        homeX = homeY = 0;
        value3 = 0;
      }
      break;
    case 44:  // rope
      value3 = static_cast<uint32_t>(param);
      // 9216 is 36 pixels below the top.
      homeY = Wrap(static_cast<int64_t>(y) + 9216);
      param = 0;
      break;
    default:
      break;
  }
}

// Resets the whole slot, its position taken from record 0's size.
void ClassEntity::Destroy() { OnCreate(0, 0, 0, 0, 0, 0, 0, 0); }

uint16_t ClassEntity::SearchAvailable(uint16_t wanted) {
  if (wanted >= kEntityInfoCount) return kNoSlot;
  // Types flagged ENTITY_LOWSLOT search only the first kEntityLowSlots slots; the lowest free slot
  // wins.
  const uint32_t limit = (mainData->entityInfo[wanted].flags & ENTITY_LOWSLOT) != 0 ? kEntityLowSlots : kEntitySlots;
  for (uint32_t i = 0; i < limit; ++i)
    if (slots[i].type == 0) return static_cast<uint16_t>(i);
  return kNoSlot;
}

uint16_t ClassEntity::CreateAt(int32_t cx, int32_t cy, uint16_t newType, int32_t newParam, uint16_t newTransform,
                               int32_t newParam2) {
  const uint16_t found = SearchAvailable(newType);
  // A created entity is always one tile by one.
  if (found != kNoSlot) slots[found].OnCreate(cx, cy, newType, newParam, 1, 1, newTransform, newParam2);
  return found;
}

uint16_t ClassEntity::Spawn(uint16_t newType, int32_t newParam, int32_t dx, int32_t dy, uint8_t newTilesX,
                            uint8_t newTilesY, uint16_t newTransform, int32_t newParam2) {
  const uint16_t found = SearchAvailable(newType);
  // The offsets are from this entity's centre, in pixels.
  if (found != kNoSlot)
    slots[found].OnCreate(Wrap(static_cast<int64_t>(CentreX()) + dx), Wrap(static_cast<int64_t>(CentreY()) + dy),
                          newType, newParam, newTilesX, newTilesY, newTransform, newParam2);
  return found;
}

void ClassEntity::TransForm() {
  // The field transformType is created with param2 first, for example a bonus card's type 8 with
  // its index.
  if (transformType != 0) Create(transformType, static_cast<int32_t>(param2));
  const ENTITYINFO& info = Info();
  PlaySfx(mainData, info.transformSound);
  // The slot then becomes the record's transform type, keeping param and tiles; the sound is that
  // of the old type.
  OnCreate(CentreX(), CentreY(), info.transformType, param, tilesX, tilesY, 0, 0);
}

uint32_t ClassEntity::Send(uint8_t message, uint32_t messageParam, int32_t* keys, uint32_t elapsed) {
  return script != nullptr ? script(this, keys, elapsed, message, messageParam) : 0;
}

// Pixels from the top-left: width 16, 2 tiles and an inset of 4 give a right edge of 28.
void ClassEntity::SetBoundingRect() {
  const ENTITYINFO& info = Info();
  bounds.left = info.insetLeft;
  bounds.top = info.insetTop;
  bounds.right = static_cast<int32_t>(width) * tilesX - info.insetRight;
  bounds.bottom = static_cast<int32_t>(height) * tilesY - info.insetBottom;
}

uint32_t ClassEntity::GetAniSheetX() {
  if (type == 0 || (sheetX == 0 && sheetY == 0)) return 0;
  uint32_t frame = 0;
  // aniClock 250, frameTime 100 and frameCount 4 give frame 2.
  if (frameTime != 0 && frameCount != 0) frame = (aniClock / frameTime) % frameCount;
  const uint32_t step = static_cast<uint32_t>(width) * frame;
  const uint32_t first = static_cast<uint32_t>(static_cast<int32_t>(sheetX));
  // With width 16 and frame 2 the picture is 32 pixels right of sheetX, or 32 left when mirrored;
  // frameBase adds whole widths.
  const uint32_t pos = (flags & ENTITY_MIRRORED) != 0 ? first - step : first + step;
  return pos + static_cast<uint32_t>(width) * frameBase;
}

void ClassEntity::Render(Y2DSurface* buffer, int32_t viewX, int32_t viewY) {
  // A negative param keeps hidden spawners and items waiting to blink in off the screen.
  if (type == 0 || param < 0 || mainData->graphics == nullptr) return;
  const int32_t sx = Wrap((static_cast<int64_t>(x) - viewX) >> 8);
  const int32_t sy = Wrap((static_cast<int64_t>(y) - viewY) >> 8);
  mainData->graphics->DrawSprite(buffer, sx, sy, static_cast<int32_t>(GetAniSheetX()), sheetY, width, height, tilesX,
                                 tilesY, effectFlags);
}

void Entity_RenderLayer(ClassEntity* slots, uint32_t layer, Y2DSurface* buffer, int32_t viewX, int32_t viewY) {
  static const struct {
    uint16_t mask, value;
  } kLayers[kEntityRenderLayers] = {{0x20, 0x20}, {ENTITY_LAYERS, 0}, {0x40, 0x40}, {0x80, 0x80}};
  if (layer >= kEntityRenderLayers) return;
  for (uint32_t i = 0; i < kEntitySlots; ++i) {
    ClassEntity& e = slots[i];
    if (e.type != 0 && (e.flags & ENTITY_BLINK) == 0 && (e.flags & kLayers[layer].mask) == kLayers[layer].value)
      e.Render(buffer, viewX, viewY);
  }
}

void ClassEntity::CheckBoundaries(int32_t viewX, int32_t viewY) {
  if ((flags & ENTITY_OFFVIEW) == 0) return;
  const int64_t px = x, py = y;
  // Removed when 16 pixels beyond the left or top of the view, or its left edge more than 336
  // pixels right of viewX, or its top more than 256 pixels below viewY.
  if (px + static_cast<int64_t>(bounds.right) * 256 < static_cast<int64_t>(viewX) - 4096 ||
      px - static_cast<int64_t>(bounds.left) * 256 > static_cast<int64_t>(viewX) + 0x15000 ||
      py + static_cast<int64_t>(bounds.bottom) * 256 < static_cast<int64_t>(viewY) - 4096 ||
      py - static_cast<int64_t>(bounds.top) * 256 > static_cast<int64_t>(viewY) + 0x10000)
    Destroy();
}
