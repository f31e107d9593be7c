// One step of level play (ClassLevel::ProcessEntities) and the small level
// routines it runs: bonus cards, instant games, scroll, touch control and
// key repeat. The steps run in a fixed order; see ProcessEntities.
#include "game/play.h"

#include "game/behave_bouncers.h"
#include "game/behave_hero.h"
#include "game/behave_util.h"
#include "game/level.h"
#include "game/player.h"

using behave::Wrap;

namespace {

constexpr uint16_t kSpawnerType = 1;  // its param is the delay; then it becomes its transform type
constexpr uint16_t kAnchorType = 10;
constexpr uint16_t kStarRainType = 13;
constexpr uint16_t kGoalItemType = 52;
constexpr uint16_t kBlockType = 54;
constexpr uint16_t kCardType = 55;
constexpr uint16_t kStarType = 51;
constexpr uint16_t kCounterType = 9;    // counts a broken block or a caught gold piece
constexpr uint16_t kCellClearType = 7;  // frees an endurance cell when its block breaks
constexpr uint16_t kWeaponIconType = 239;
// Script indices into MAINDATA.entityScripts. When a level is complete, ForceHero clears the
// behaviour of every entity whose record uses one of these scripts.
constexpr uint32_t kPlatformScript = 54, kSwitchScript = 55;
// Wave spawners from StartWave appear at this height, in pixels.
constexpr int32_t kWaveY = 160;

// Unsigned subtraction that stops at zero instead of wrapping, so the timers settle at 0; for
// example Sub(30, 50) is 0.
uint32_t Sub(uint32_t value, uint32_t by) { return value > by ? value - by : 0; }

}  // namespace

// t is the time stop left in real ms. t = 1000 gives 500 (half speed), t = 3000 gives 0, and t =
// 7000 gives 500 again.
uint32_t Play_TimeRate(uint32_t t) {
  if (t == 0) return 1000;
  if (t < 2000) return 1000 - t / 2;  // speeding up again
  if (t < 6000) return 0;             // standing still
  return (t - 6000) / 2;              // slowing down
}

// Values are 24.8. Example: current 0, target 10240 (40 px), elapsed 16: speed is 10240/512 = 20
// and the step is 20*16*4 = 1280, so the result is 1280.
int32_t Play_ScrollStep(int32_t current, int32_t target, uint32_t elapsed) {
  if (current == target) return current;
  // The difference is taken in 64 bits so that targets of opposite sign far apart cannot overflow.
  const int64_t d = static_cast<int64_t>(target) - current;
  const int64_t distance = d < 0 ? -d : d;
  int64_t speed = distance / 512;
  if (speed < 1) speed = 1;
  if (speed > 60) speed = 60;
  const int64_t step = speed * elapsed * 4;
  // Snaps to the target when the step would reach or pass it, so the view never overshoots and
  // swings back.
  if (step >= distance) return target;
  return Wrap(current + (d < 0 ? -step : step));
}

// The 20 values of the cycle split into runs of 2, 3, 4, 5 and 6 stages. Example: counter 27 gives
// n = 7, which lies in the third run (5-8), so the stage is 2.
uint32_t Play_MarathonStage(uint32_t counter) {
  const uint32_t n = counter % 20;  // locations of 2, 3, 4, 5 and 6 stages
  if (n < 2) return n;
  if (n < 5) return n - 2;
  if (n < 9) return n - 5;
  if (n < 14) return n - 9;
  return n - 14;
}

// Example: after 30 bouncers sent the difficulty is 2, so SendEndurance waits until at most two
// bouncers are alive.
uint32_t Play_EnduranceDifficulty(uint32_t counter) {
  if (counter < 8) return 0;
  if (counter < 20) return 1;
  if (counter <= 39) return 2;
  if (counter < 75) return 3;
  return 4;
}

// --- Small routines ---------------------------------------------------------

// A delayed spawner that will become a bouncer counts as one: otherwise
// popping the first bouncers of a wave ends the level before the rest of it
// has come in.
uint16_t ClassLevel::FindBouncers() const {
  uint16_t n = 0;
  for (const ClassEntity& e : slots)
    n += IsBouncer(e.type) || (e.type == kDelayedSpawnerType && IsBouncer(e.transformType)) ? 1 : 0;
  return n;
}

// The stage comes from the instant counter in the cycle of Play_MarathonStage.
uint32_t ClassLevel::GetMarathonLvl() const { return Play_MarathonStage(mainData->player->instantCounter); }

// Null when the remembered slot is out of range or no longer holds the hero type.
ClassEntity* ClassLevel::Hero() {
  return heroSlot < kEntitySlots && slots[heroSlot].type == kHeroType ? &slots[heroSlot] : nullptr;
}

// Every creation goes through slot 0's CreateAt. Callers compare its result with kNoSlot to learn
// whether a free slot was found.
uint16_t ClassLevel::CreateAt(int32_t x, int32_t y, uint16_t type, int32_t param, uint16_t transform,
                              int32_t param2) {
  return slots[0].CreateAt(x, y, type, param, transform, param2);
}

// Level width in pixels.
int32_t ClassLevel::RandomDropX() {
  const int32_t w = static_cast<int32_t>(header.width) * 16;
  // Levels of two tiles or less (only instant-game records can be so narrow)
  // have no room for the 32-pixel margin: their middle, without a draw.
  if (w <= 32) return w / 2;
  // A random x from 32 to w-1. For a 20-tile level (320 px) that is 32..319.
  return 32 + static_cast<int32_t>(behave::Math(mainData).Rand() % static_cast<uint32_t>(w - 32));
}

// The two axes move independently, each at a speed set by its own distance.
void ClassLevel::HandleScroll(uint32_t elapsed, int32_t targetX, int32_t targetY) {
  ClassPlayer& player = *mainData->player;
  player.scrollX = Play_ScrollStep(player.scrollX, targetX, elapsed);
  player.scrollY = Play_ScrollStep(player.scrollY, targetY, elapsed);
}

// Turns the combined keys' 1/2 states into countdowns: a press becomes 350, a fired repeat becomes
// 110, and higher values drop by the elapsed ms down to 2, the value at which a repeat fires.
// Example: 120 with 16 ms gives 104, and 10 with 16 ms gives 2. GK_C_PAUSE lies outside the range.
void ClassLevel::CheckInputRates(int32_t* keys, uint32_t elapsed) {
  for (uint32_t k = GK_C_UP; k <= GK_C_WEAPON; ++k) {
    int32_t& key = keys[k];
    if (key == 1)
      key = kRepeatFirstMs;
    else if (key == 2)
      key = kRepeatNextMs;
    else if (key > 2)
      key = static_cast<int64_t>(key) - elapsed > 2 ? Wrap(static_cast<int64_t>(key) - elapsed) : 2;
  }
}

void ClassLevel::HandleStylus(int32_t* keys) {
  ClassPlayer& player = *mainData->player;
  const ClassEntity* hero = Hero();
  if (hero == nullptr) return;
  const int32_t tx = keys[GK_STYLUSX], ty = keys[GK_STYLUSY];
  // A touch on the status line right of the middle is the weapon icon's.
  if (keys[GK_STYLUS] == 1 && player.touchState != 2 && ty < 240 && (ty >= 32 || tx < 160)) player.touchState = 1;
  player.touchX = tx;
  player.touchY = ty;
  // The hero's centre on screen in pixels: world position minus scroll, converted from 24.8, plus
  // half its size.
  const int32_t cx = Wrap((static_cast<int64_t>(hero->x) - player.scrollX) / 256 + hero->width / 2);
  const int32_t cy = Wrap((static_cast<int64_t>(hero->y) - player.scrollY) / 256 + hero->height / 2);
  if (player.touchState != 0) {
    // The touch's first frame acts as a key press (1) and later frames as a held key (2).
    const int32_t v = player.touchState == 1 ? 1 : 2;
    const int64_t dx = static_cast<int64_t>(cx) - tx, dy = static_cast<int64_t>(cy) - ty;
    if (dx > 8) keys[GK_C_LEFT] = v;  // within 8 pixels counts as level with the touch
    if (dx < -8) keys[GK_C_RIGHT] = v;
    if (dy > 8) keys[GK_C_UP] = v;
    if (dy < -8) keys[GK_C_DOWN] = v;
    // A touch within 19 px of the hero's centre on both axes fires.
    if (dx < 20 && dx > -20 && dy < 20 && dy > -20) keys[GK_C_FIRE] = v;
    // dy = cy - ty, so a jump needs the touch at least 20 px above the centre, on the first frame
    // only.
    if (dy >= 20 && player.touchState == 1) keys[GK_C_JUMP] = 1;
  }
  // The state for the next step is 2 while the stylus stays down on the playfield, else 0. A new
  // touch (state 1) therefore needs the stylus lifted first.
  player.touchState = keys[GK_STYLUS] != 0 && ty < 240 && (ty >= 32 || tx < 160) ? 2 : 0;
}

void ClassLevel::HandleFCards() {
  ClassPlayer& player = *mainData->player;
  uint8_t* cards = player.cards;
  auto handOut = [&](uint8_t card) {
    // The card appears at the level's middle column (width*8 px), at the view's top minus half the
    // card record's width.
    const int32_t y = (player.scrollY >> 8) - mainData->entityInfo[kCardType].width / 2;
    CreateAt(static_cast<int32_t>(header.width) * 8, y, kCardType, card);
    cards[card] = ClassPlayer::kCardDone;  // even when no slot was free: the card is lost
  };
  // The time card is handed out only when 9999 ms or less remain. Otherwise its state falls back
  // to 0.
  if (cards[behave::CHEAT_TIME] == 1) {
    if (player.timeLeft <= 9999)
      handOut(behave::CHEAT_TIME);
    else
      cards[behave::CHEAT_TIME] = 0;
  }
  // kCardDone (16) lies outside both ranges, so each card is handed out once.
  if (cards[behave::CHEAT_LIVES] >= 10 && cards[behave::CHEAT_LIVES] <= 15) handOut(behave::CHEAT_LIVES);
  if (cards[behave::CHEAT_SEEDS] >= 2 && cards[behave::CHEAT_SEEDS] <= 15) handOut(behave::CHEAT_SEEDS);
  // Outside instant games the special card is marked done without appearing.
  if (cards[behave::CHEAT_SPECIAL] == 1) {
    if (player.gameType == GAME_INSTANT)
      handOut(behave::CHEAT_SPECIAL);
    else
      cards[behave::CHEAT_SPECIAL] = ClassPlayer::kCardDone;
  }
}

// --- Instant games ----------------------------------------------------------

void ClassLevel::HandleInstant(uint32_t gameMs) {
  // Chooses each step's routine by the instant-game letter.
  switch (mainData->player->letter) {
    case INSTANT_ENDURANCE:
      SendEndurance();
      break;
    case INSTANT_SKYSCRAPER:
      if (bouncers == 0) SendSkyscraper();
      break;
    case INSTANT_GOLDMINE:
      RunGoldMine(gameMs);
      break;
    default:  // Marathon and Hot tour are set up when their stage loads
      break;
  }
}

void ClassLevel::SendEndurance() {
  ClassPlayer& player = *mainData->player;
  ClassYMath& math = behave::Math(mainData);
  // Sends nothing while more bouncers are alive than the difficulty allows.
  if (bouncers > Play_EnduranceDifficulty(player.instantCounter)) return;
  // Small bouncers of types 125 to 133.
  uint16_t type = static_cast<uint16_t>(127 + 3 * (math.Rand() % 3));
  // Up to counter 1 the type is 127, 130 or 133. From 2 to 4 it can be one lower, and after 4 up
  // to two lower.
  if (player.instantCounter > 4)
    type = static_cast<uint16_t>(type - math.Rand() % 3);
  else if (player.instantCounter > 1)
    type = static_cast<uint16_t>(type - (math.Rand() & 1));
  // What it carries.
  uint16_t item = 0;
  int32_t itemParam = 0;
  // About 10% carry type 12 with param 2-5. Of the rest, 5% carry a life and 25% of the remainder
  // carry time. The others get a random type from 57 to 65, or nothing when that type is the life
  // pickup.
  if (math.Rand() % 100 <= 9) {
    item = 12;
    itemParam = static_cast<int32_t>(math.Rand() & 3) + 2;
  } else if (math.Rand() % 100 < 5) {
    item = PICKUP_LIFE;
    itemParam = 10;
  } else if (math.Rand() % 100 < 25) {
    item = PICKUP_TIME;
    itemParam = 50;
  } else {
    const uint16_t t = static_cast<uint16_t>(math.Rand() % 9 + 57);
    if (t != PICKUP_LIFE) {
      item = t;
      itemParam = 30;
    }
  }
  const int32_t x = RandomDropX();
  // The bouncer starts centred half its height above the level's top edge.
  CreateAt(x, -(mainData->entityInfo[type].height / 2), type, 0, item, itemParam);
  ++player.instantCounter;
  // Two blocks in empty cells; with every cell taken (after some thirty
  // bouncers while the hero breaks none) there is no cell to fill.
  for (int32_t k = 0; k < 2; ++k) {
    // GetRowPup gives a free cell index or kNoCell.
    const uint8_t i = player.GetRowPup(mainData);
    if (i == ClassPlayer::kNoCell) continue;
    // Cell i sits in column i%15 and row i/15: 15 columns 16 px apart starting 112 px left of the
    // level's middle, and rows from y 200. Example: i = 17 gives x = width*8 - 80 and y = 216. The
    // block carries kCellClearType and i, so breaking it frees the cell.
    CreateAt((static_cast<int32_t>(header.width) + 2 * (i % 15)) * 8 - 112, 16 * (i / 15) + 200, kBlockType, 3 + k,
             kCellClearType, i);
    // Marks the cell taken so GetRowPup skips it.
    player.cells[i] = 1;
  }
}

// The counter cycles: 0 drops a bouncer, 1 builds blocks, and from 2 each broken block counts up
// to 11, which resets it. This runs only while no bouncers are left.
void ClassLevel::SendSkyscraper() {
  ClassPlayer& player = *mainData->player;
  ClassYMath& math = behave::Math(mainData);
  if (player.instantCounter >= 11) player.instantCounter = 0;
  if (player.instantCounter == 0) {
    // Types 137-139, each carrying a 40 time pickup.
    const uint16_t type = static_cast<uint16_t>(137 + math.Rand() % 3);
    const int32_t x = RandomDropX();
    CreateAt(x, -(mainData->entityInfo[type].height / 2), type, 0, PICKUP_TIME, 40);
    player.instantCounter = 1;
    return;
  }
  if (player.instantCounter != 1) return;
  // Picks the 0th to 7th anchor in slot order. With fewer anchors no blocks are built, the counter
  // stays 1, and the next step tries again.
  const uint32_t wanted = math.Rand() & 7;
  uint32_t seen = 0;
  for (ClassEntity& anchor : slots) {
    if (anchor.type != kAnchorType || seen++ != wanted) continue;
    const int32_t cx = anchor.CentreX(), cy = anchor.CentreY();
    uint32_t made = 0;
    // A 3x3 grid, 16 px apart, around the anchor's centre, with block params 1-4.
    for (int32_t dy = -16; dy <= 16; dy += 16)
      for (int32_t dx = -16; dx <= 16; dx += 16) {
        const int32_t p = static_cast<int32_t>(math.Rand() & 3) + 1;
        made += CreateAt(cx + dx, cy + dy, kBlockType, p, kCounterType) != kNoSlot ? 1 : 0;
      }
    // Counted only when blocks stand; each block broken counts one more, and
    // the next bouncer comes at 11, so blocks that found no slot count as
    // broken already.
    if (made != 0) player.instantCounter = 2 + (9 - made);
    return;
  }
}

void ClassLevel::RunGoldMine(uint32_t gameMs) {
  ClassPlayer& player = *mainData->player;
  // spawnClock keeps the leftover ms between steps. The while loop lets one long step drop several
  // stars.
  spawnClock += gameMs;
  while (spawnClock >= 512) {
    const int32_t x = RandomDropX();
    CreateAt(x, -(mainData->entityInfo[kStarType].height / 2), kStarType, 0, kCounterType);
    const uint32_t c = player.instantCounter;
    // The drop interval shrinks with the counter. Example: counter 150 drops a star every 256 ms.
    spawnClock -= c < 25 ? 512 : c <= 99 ? 384 : c <= 199 ? 256 : 192;
  }
  uint8_t* cells = player.cells;
  // Cells 1, 2 and 4 are armed (1) at their time thresholds. The loop below fires an armed cell
  // once and marks it 2.
  if (cells[1] == 0 && player.timeLeft < 50000) cells[1] = 1;
  if (cells[2] == 0 && player.timeLeft <= 29999) cells[2] = 1;
  if (cells[4] == 0 && player.timeLeft <= 9999) cells[4] = 1;
  // One event per cell index 0-8, created once when that cell reads 1.
  static const struct {
    int32_t x, y;
    uint16_t type;
    int32_t param;
  } kEvents[9] = {{32, -4, 62, 100},  {208, -4, 62, 100}, {32, 260, 52, 2},   {208, 260, 52, 2}, {96, -4, 63, 100},
                  {144, -4, 63, 100}, {120, 40, 52, 1},   {64, -4, 62, 100},  {176, -4, 62, 100}};
  for (uint32_t i = 0; i < 9; ++i) {
    if (cells[i] != 1) continue;
    cells[i] = 2;
    CreateAt(kEvents[i].x, kEvents[i].y, kEvents[i].type, kEvents[i].param);
  }
}

// --- The step ---------------------------------------------------------------

uint32_t ClassLevel::AdvanceTimeStop(uint32_t elapsed) {
  ClassPlayer& player = *mainData->player;
  // The thousandths carried from the last step plus the rate times this step's ms. The rate comes
  // from the time stop before it counts down.
  const uint64_t factor =
      player.timeFactor % 1000 + static_cast<uint64_t>(Play_TimeRate(player.timeStop)) * elapsed;
  player.timeStop = Sub(player.timeStop, elapsed);
  // Only the remainder is carried to the next step.
  player.timeFactor = factor <= UINT32_MAX ? static_cast<uint32_t>(factor) : static_cast<uint32_t>(factor % 1000);
  return static_cast<uint32_t>(factor / 1000);
}

void ClassLevel::UpdateWarning(uint32_t gameMs) {
  ClassPlayer& player = *mainData->player;
  // Silent with more than 16 s left or outside running play. The reset makes the first beep of the
  // next warning sound at once.
  if (player.timeLeft > kWarnFromMs || playState != PLAY_RUNNING) {
    warnCount = 0;
    warnClock = kWarnStepMs;  // the first beep of a warning comes at once
    return;
  }
  warnClock += gameMs;
  // Below 7.5 s the clock runs at double speed, so a beep comes every 250 game ms.
  if (player.timeLeft < kHurryBelowMs) warnClock += gameMs;
  while (warnClock >= kWarnStepMs) {
    // Alternates two sounds, SFX_WARNING and the one after it.
    behave::PlaySfx(mainData, SFX_WARNING + (warnCount & 1));
    ++warnCount;
    warnClock -= kWarnStepMs;
  }
}

void ClassLevel::UpdateGoals(int32_t* keys, uint32_t gameMs) {
  ClassPlayer& player = *mainData->player;
  // Touch control runs first, so that the combined keys it sets reach this step's behaviours.
  HandleStylus(keys);
  // The goal kinds below react only once no bouncer, counting spawners that will become one, is
  // left.
  if (bouncers == 0) {
    switch (header.goalKind) {
      case GOAL_BOUNCERS:
        playState = PLAY_COMPLETE;
        player.levelDone = 1;
        break;
      case GOAL_BOUNCERS_COLLECT: {  // the goal items show
        bool any = false;
        for (ClassEntity& e : slots)
          if (e.type == kGoalItemType && e.param < 0) {
            e.param += 5;
            any = true;
          }
        if (any) header.goalKind = GOAL_COLLECT;
        break;
      }
      case GOAL_WAVES:
        // StartWave sets the next goal kind itself.
        StartWave();
        break;
      default:
        break;
    }
  }
  if (header.goalKind == GOAL_COLLECT && player.collected >= header.goalCount) {
    playState = PLAY_COMPLETE;
    player.levelDone = 1;
  }
  if (player.bossDefeated != 0) {
    playState = PLAY_COMPLETE;
    player.levelDone = 1;
  }
  // The level clock stops once play has ended or while the time cheat is on.
  if (playState != PLAY_RUNNING || behave::CheatOn(mainData, behave::CHEAT_TIME)) return;
  // The time left drops 2 ms per game ms. For example, 16 game ms take 32 off.
  const uint64_t drop = 2 * static_cast<uint64_t>(gameMs);
  player.timeLeft = player.timeLeft > drop ? static_cast<uint32_t>(player.timeLeft - drop) : 0;
  if (player.timeLeft == 0) TimeUp();
}

void ClassLevel::StartWave() {
  ClassPlayer& player = *mainData->player;
  // Level width in pixels.
  const int32_t w = static_cast<int32_t>(header.width) * 16;
  // A delayed spawner bringing a type in from the right (param 0: it moves
  // left) or the left (param 1: right).
  auto spawner = [&](uint16_t type, int32_t delay, bool fromRight) {
    const int32_t half = mainData->entityInfo[type].width / 2;
    // The spawner starts half the type's width beyond the right edge or before the left edge, at
    // kWaveY.
    CreateAt(fromRight ? w + half : -half, kWaveY, kSpawnerType, delay, type, fromRight ? 0 : 1);
  };
  // The wave is chosen from cells 0 and 1, written by the level's entities at creation. If no case
  // matches, the goal becomes GOAL_NONE.
  const uint8_t first = player.cells[0], second = player.cells[1];
  uint8_t goal = GOAL_BOUNCERS;
  if (first == 1 && second != 2) {
    // Eight type-130 spawners from the right, one second apart.
    for (int32_t i = 0; i < 8; ++i) spawner(130, i * 1000, true);
  } else if (first == 1) {
    // No new spawners here: the level now needs 3 goal items collected after the bouncers.
    header.goalCount = 3;
    goal = GOAL_BOUNCERS_COLLECT;
  } else if (first == 2 && second == 3) {
    CreateAt(static_cast<int32_t>(header.height) * 8, -8, kStarRainType, 28, 0, 192);
    spawner(133, 1000, false);
    spawner(133, 0, true);
  } else if (first == 2) {
    // Six spawners alternating sides, one second apart: two of type 132, then four of 148.
    for (int32_t i = 0; i < 6; ++i) spawner(i < 2 ? 132 : 148, i * 1000, i % 2 == 1);
  } else if (first == 3 && second != 1) {
    spawner(125, 0, false);
    spawner(125, 1000, true);
    spawner(125, 2000, false);
  } else if (first == 3) {
    ClassYMath& math = behave::Math(mainData);
    for (int32_t i = 0; i < 64; ++i) {
      const int32_t p2 = static_cast<int32_t>(math.Rand() & 3) + 1;
      // 64 delayed blocks, 16 columns from x 24 and 4 rows from y 184 (i & ~15 is 16 per row), one
      // every 250 ms. Example: i = 37 gives x 104, y 216, delay 9250.
      CreateAt((i % 16) * 16 + 24, (i & ~15) + 184, kSpawnerType, i * 250, kBlockType, p2);
    }
    spawner(127, 1000, false);
    spawner(127, 0, true);
  } else {
    goal = GOAL_NONE;
  }
  header.goalKind = goal;
}

void ClassLevel::TimeUp() {
  ClassPlayer& player = *mainData->player;
  // A life is lost only if one is left, and only in adventure, Marathon or Hot tour.
  const bool losesLife = player.lives > 0 && (player.gameType == GAME_ADVENTURE || player.letter == INSTANT_MARATHON ||
                                              player.letter == INSTANT_HOTTOUR);
  if (losesLife) {
    // Starting at phase 2, the banner bounces until phase 10 and settles as time up. Starting at
    // phase 0, it bounces once, falls off and returns as game over.
    bannerPhase = 2;
    player.DeathReset(mainData);
  } else {
    bannerPhase = 0;
    player.heroLost = 0;
  }
  bannerY = kBannerStartY;
  bannerSpeed = 0;
  playState = PLAY_TIMEUP;
}

void ClassLevel::ForceHero() {
  ClassPlayer& player = *mainData->player;
  ClassEntity* hero = Hero();
  switch (playState) {
    case PLAY_TIMEUP:
    case PLAY_TIMEUP_SETTLED:
      // The param check makes the hurt hop and its sound happen once.
      if (hero != nullptr && hero->param != HERO_HURT) {
        hero->work1 = kHeroHopSpeed;
        hero->param = HERO_HURT;
        behave::PlaySfx(mainData, SFX_HURT);
      }
      break;
    case PLAY_COMPLETE:
      if (hero == nullptr) break;
      // A hero on the ground or firing starts cheering.
      if (hero->param <= HERO_GROUND || hero->param == HERO_FIRE) {
        hero->param = HERO_CHEER;
        hero->value2 = hero->value3 = 0;
        // Clearing the behaviour pointer stops these entities. The type check skips empty slots.
        for (ClassEntity& e : slots)  // platforms and switches stop
          if (e.type != 0 && (e.Info().script == kPlatformScript || e.Info().script == kSwitchScript))
            e.script = nullptr;
      } else if (hero->param == HERO_LADDER) {  // lets go of its ladder
        // Let go at its current height, with no speed.
        hero->param = HERO_AIR;
        hero->homeY = hero->y;
        hero->work1 = hero->work2 = 0;
        hero->value2 = 0;
      }
      break;
    default:
      // Reached in the game-over and settled states, since this runs only outside running play.
      player.levelDone = 0;
      break;
  }
}

void ClassLevel::CountDownPlayerTimers(uint32_t elapsed) {
  ClassPlayer& player = *mainData->player;
  for (uint32_t i = 0; i < ClassPlayer::kPowerUps; ++i) {
    // The power-up timers count real ms, so a time stop does not pause them.
    if (elapsed > player.powerTimers[i]) {
      player.powerTimers[i] = 0;
      player.powerUps[i] = 0;
    } else {
      player.powerTimers[i] -= elapsed;
    }
  }
  player.protectTimer = Sub(player.protectTimer, elapsed);
  player.noFireTimer = Sub(player.noFireTimer, elapsed);
}

void ClassLevel::RespawnHero() {
  ClassPlayer& player = *mainData->player;
  // With no lives left, the game-over banner starts at phase 2 and settles without falling
  // through.
  if (player.lives == 0) {  // game over
    bannerY = kBannerStartY;
    bannerSpeed = 0;
    bannerPhase = 2;
    player.heroLost = 0;
    playState = PLAY_GAMEOVER;
    return;
  }
  // Rebuilds the hero from the level's restart record, then resets the player's per-death state.
  CreateFromRecord(restart);
  player.DeathReset(mainData);
}

void ClassLevel::RunBehaviours(int32_t* keys, uint32_t elapsed, uint32_t gameMs) {
  // Clears fresh on every slot before the pass. A slot found fresh when its turn comes does not
  // advance its animation clock this step.
  for (ClassEntity& e : slots) e.fresh = 0;
  for (ClassEntity& e : slots) {
    // Entities flagged as real-time keep running through a time stop.
    const uint32_t ms = (e.Info().flags & ENTITY_REALTIME) != 0 ? elapsed : gameMs;
    if (e.fresh == 0) e.aniClock += ms;
    // The bounding rectangle is refreshed before the behaviour runs.
    e.SetBoundingRect();
    const EntityScript script = e.script;
    if (script == nullptr) continue;
    const uint32_t result = script(&e, keys, ms, EMSG_FRAME, 0);
    // This second call gets a number from the engine's generator and the real ms.
    if (result == EMSG_RESULT_AGAIN) {
      const uint32_t r = behave::Math(mainData).Rand();
      script(&e, keys, elapsed, EMSG_AGAIN, r);
    } else if (result == EMSG_RESULT_ALL) {
      // The returning behaviour hears of every slot that has one.
      for (const ClassEntity& other : slots)
        if (other.script != nullptr) script(&e, keys, elapsed, EMSG_ALL, e.type);
    }
  }
}

void ClassLevel::TakeOverPositions(int32_t& targetX, int32_t& targetY) {
  for (ClassEntity& e : slots) {
    // The positions written during the step take effect together here, after box collision.
    e.x = e.newX;
    e.y = e.newY;
  }
  if (const ClassEntity* hero = Hero()) {
    const int64_t w = static_cast<int64_t>(header.width) * 16, h = static_cast<int64_t>(header.height) * 16;
    int64_t tx;
    if (w < 320) {
      // A level narrower than the screen is centred. Example: 256 px gives -64*128 = -8192, that
      // is -32 px.
      tx = (w - 320) * 128;  // centred
    } else {
      // Puts the hero's centre at the screen's middle: x + (width/2 - 160) px in 24.8, clamped to
      // the level.
      tx = hero->x + (static_cast<int64_t>(hero->width) - 320) * 128;
      if (tx < 0) tx = 0;
      if (tx > (w - 320) * 256) tx = (w - 320) * 256;
    }
    int64_t ty = hero->y + (static_cast<int64_t>(hero->height) - 240) * 128;
    if (ty < 0) ty = 0;
    if (ty > (h - 240) * 256) ty = (h - 240) * 256;
    targetX = Wrap(tx);
    targetY = Wrap(ty);
  }
  const ClassPlayer& player = *mainData->player;
  // Boundary checks use the scroll as it stands, not the new target.
  for (ClassEntity& e : slots) e.CheckBoundaries(player.scrollX, player.scrollY);
}

void ClassLevel::MoveBanner(uint32_t elapsed) {
  uint32_t unused = elapsed;
  if (playState == PLAY_GAMEOVER || playState == PLAY_TIMEUP) {
    // After the tenth bounce the banner settles. Adding 2 turns GAMEOVER into GAMEOVER_SETTLED and
    // TIMEUP into TIMEUP_SETTLED.
    if (bannerPhase > kBannerBounces) {
      bannerPhase = 0;
      bannerY = kBannerRestY;
      playState = static_cast<uint8_t>(playState + 2);
    } else {
      unused = 0;
      // One pass per elapsed ms, so the fall does not depend on frame length: speed grows by 1 per
      // ms and y moves by speed/10.
      for (uint32_t i = 0; i < elapsed; ++i) {
        bannerSpeed = Wrap(static_cast<int64_t>(bannerSpeed) + 1);
        bannerY = Wrap(static_cast<int64_t>(bannerY) + bannerSpeed / 10);
        if (bannerPhase == 1) {  // falls through and comes again as game over
          if (bannerY > kBannerGoneY) {
            bannerY = kBannerStartY;
            bannerPhase = 2;
            if (playState == PLAY_TIMEUP) playState = PLAY_GAMEOVER;
          }
        } else if (bannerY >= kBannerRestY && bannerSpeed >= 0) {
          // Each bounce reverses the speed, halves it and counts one phase.
          bannerSpeed = -bannerSpeed / 2;
          ++bannerPhase;
        }
      }
    }
  }
  // In the settled states bannerPhase counts on in ms, except during steps in which the banner
  // moved.
  if (playState == PLAY_GAMEOVER_SETTLED || playState == PLAY_TIMEUP_SETTLED) bannerPhase += unused;
}

void ClassLevel::KeepScore() {
  ClassPlayer& player = *mainData->player;
  // A game begun with a cheat keeps no score.
  if (player.cheater != 0) player.score = player.carryScore = 0;
  if (player.gameType != GAME_INSTANT) return;
  // Letters '@' to 'D' give 0 to 4. Letters below '@' wrap to large values and fail the check
  // below.
  const uint32_t index = static_cast<uint32_t>(player.letter) - INSTANT_ENDURANCE;
  if (index >= 5) return;  // no such instant game: no best to keep
  // Each instant game's best takes four bytes in the configuration block.
  const uint32_t at = CFG_INSTANT_BEST + 4 * index;
  if (player.score >= GameCfg_Get32(mainData->config, at)) GameCfg_Set32(mainData->config, at, player.score);
}

void ClassLevel::ProcessEntities(int32_t* keys, uint32_t elapsed, uint8_t snapScroll) {
  ClassPlayer& player = *mainData->player;
  // Without keys, a zeroed local array is used, so every routine can read and write key entries.
  int32_t noKeys[GK_COUNT] = {};
  if (keys == nullptr) keys = noKeys;

  bouncers = FindBouncers();
  player.bouncerCount = static_cast<uint16_t>(bouncers);
  HandleFCards();
  // Game ms are worked out once per step and shared by the routines below.
  const uint32_t gameMs = AdvanceTimeStop(elapsed);
  // An out-of-range slot triggers a new search. A slot that lost the hero is set to kNoHero, so
  // the search runs next step.
  if (heroSlot >= kEntitySlots)
    heroSlot = FindVostrel();
  else if (slots[heroSlot].type != kHeroType)
    heroSlot = kNoHero;
  UpdateWarning(gameMs);
  if (playState == PLAY_RUNNING) UpdateGoals(keys, gameMs);
  // Runs after UpdateGoals, so a level completed or timed out this step already forces the hero.
  if (playState != PLAY_RUNNING) ForceHero();
  if (player.gameType == GAME_INSTANT) HandleInstant(gameMs);
  CountDownPlayerTimers(elapsed);
  // Respawns only while running or complete. During a banner the lost hero waits.
  if (player.heroLost != 0 && (playState == PLAY_RUNNING || playState == PLAY_COMPLETE)) RespawnHero();

  RunBehaviours(keys, elapsed, gameMs);
  // Box contacts are resolved on the positions before they are taken over. Sprite contacts are
  // checked after the takeover and the scroll.
  slots[0].BoxColission();
  int32_t targetX = player.scrollX, targetY = player.scrollY;
  TakeOverPositions(targetX, targetY);
  if (snapScroll != 0) {
    player.scrollX = targetX;
    player.scrollY = targetY;
  } else {
    HandleScroll(elapsed, targetX, targetY);
  }
  slots[0].SpriteColission();

  // The weapon icon at the top right of the status display.
  const int32_t icon = mainData->entityInfo[kWeaponIconType].width;
  // The icon area is the second icon-width from the right of the 320 px screen, in the top 32 px,
  // and reacts on the press frame only.
  if (playState == PLAY_RUNNING && keys[GK_STYLUS] == 1 && keys[GK_STYLUSY] <= 31 &&
      keys[GK_STYLUSX] >= 320 - 2 * icon && keys[GK_STYLUSX] < 320 - icon)
    player.NextWeapon();

  playClock += gameMs;
  MoveBanner(elapsed);
  // The wheel is cleared each step, so one wheel movement counts once.
  keys[GK_WHEEL] = 0;
  KeepScore();
}
