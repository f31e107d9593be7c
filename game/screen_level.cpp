// The level screen: ClassLevel::Manage with its states, the playfield and
// status display, the end-of-level tally and the results handed back to the
// screen driver.
//
// States (ClassLevel.playState): 1 the first frame drops in; 0 playing and
// 2 to 6 the play loop's ends (game/play.h), run in slices of at most 32 ms
// with one drawing after the last; 7 and 8 the tally; 9 back to the map
// without a tally; 10 the next stage of an instant game.
#include "game/screen_level.h"

#include <cstdio>
#include <cstring>

#include "foundation/records/yarvrecords.h"
#include "framework/ymod_input.h"
#include "game/behave_hero.h"
#include "game/behave_util.h"
#include "game/gamecfg.h"
#include "game/graphics.h"
#include "game/level.h"
#include "game/play.h"
#include "game/player.h"

namespace {

// Entity types whose pictures the status display shows.
enum : uint16_t {
  // Each value indexes mainData->entityInfo, whose sheetX, sheetY, width and height place that
  // icon on the sprite sheet for RenderHUD's icon helper.
  ICON_GOAL = 237,
  ICON_HEAD = 238,
  ICON_WEAPON = 239,  // the three weapons side by side
  ICON_LIFE = 240,
  ICON_TIME = 241,
  ICON_NOFIRE = 242,
  // Tally creates the new-best marker in slot 0 with this type, and checks for it so the marker is
  // made only once and is animated and drawn each frame after that.
  kBestMarkerType = 51,
};

constexpr uint32_t kYellow = 0x00FFFF;  // 0x00BBGGRR
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kDarken = 128;  // opacity of the black over the playfield in the tally
// Rows handed to DrawOptionText for the game-over and time-up banners. Both are drawn at kBannerX,
// at bannerY shifted down by 8 bits.
constexpr uint32_t kOptionRowGameOver = 5, kOptionRowTimeUp = 6;
constexpr int32_t kBannerX = 74;
// Where each tally line comes to rest; Level_TallyLineX never returns more than this.
constexpr int32_t kTallyX = 76;
// DrawPadded caps its digit count here so that the padded text and its terminator fit its buffer
// of kMaxText + 1.
constexpr uint32_t kMaxText = 23;
constexpr uint32_t kInstantGames = 5;  // '@' to 'D'

uint32_t Min(uint32_t a, uint32_t b) { return a < b ? a : b; }

}  // namespace

// --- Plain arithmetic ---------------------------------------------------------

uint32_t Level_TallyTick(uint32_t& bonus) {
  // Each call takes at most one step of each size, and each step is guarded by a larger bonus, so
  // the bonus never wraps. Example: 12345 loses 1000, 100, 10 and 1 to 11234, moving 1111; a bonus
  // of 5 moves only 1.
  uint32_t moved = 0;
  auto move = [&](uint32_t amount) {
    bonus -= amount;
    moved += amount;
  };
  if (bonus > 9999) move(1000);
  if (bonus > 999) move(100);
  if (bonus > 99) move(10);
  if (bonus != 0) move(1);
  return moved;
}

int32_t Level_TallyLineX(uint32_t tallyClock, uint32_t line) {
  const int64_t x = ((static_cast<int64_t>(tallyClock) * 320) >> 9) - 24 * static_cast<int64_t>(line) - 320;
  return x < kTallyX ? static_cast<int32_t>(x) : kTallyX;
}

uint32_t Level_TallyBlinkColour(uint32_t blinkClock) {
  const uint32_t t = blinkClock & 511;
  // c runs down from 255 to 0 over the first 256 ms of each 512, then back up. It becomes the blue
  // byte, with green and red held at 255. Example: clock 300 gives t 300 and c 44, so 0x2CFFFF.
  const uint32_t c = t < 256 ? 255 - t : t - 256;
  return (c << 16) + 0xFFFF;
}

uint32_t Level_NextStageMessage(uint8_t letter, uint32_t counter, uint8_t levelNumber) {
  // Manage takes any message of MSG_LEVEL or more as the start of level msg & 255. So Marathon
  // plays level 3 plus its stage and Hot tour level 9 plus its stage.
  if (letter == INSTANT_MARATHON) return MSG_LEVEL + 3 + Play_MarathonStage(counter);
  if (letter == INSTANT_HOTTOUR) return MSG_LEVEL + 9 + Play_MarathonStage(counter);
  return MSG_LEVEL + levelNumber;
}

int32_t Level_BestScoreIndex(uint8_t levelNumber) {
  // Level 0 is the built-in level: it has no place in the table (and no
  // tally reaches it), where (0 - 1) mod 50 would be no index at all.
  if (levelNumber == 0) return -1;
  // Example: level 1 and level 51 both use slot 0, and level 50 uses slot 49.
  return (levelNumber - 1) % 50;
}

void Level_BackgroundSource(int64_t x, int64_t y, uint32_t pictureW, uint32_t pictureH, int32_t& outX,
                            int32_t& outY) {
  // A picture 400 px wide allows x from 0 to 80, so x = 100 gives 80 and x = -5 gives 0. A picture
  // 320 px or narrower allows only 0.
  const int64_t maxX = pictureW > 320 ? pictureW - 320 : 0;
  const int64_t maxY = pictureH > 240 ? pictureH - 240 : 0;
  outX = static_cast<int32_t>(x < 0 ? 0 : x > maxX ? maxX : x);
  outY = static_cast<int32_t>(y < 0 ? 0 : y > maxY ? maxY : y);
}

// --- The module -----------------------------------------------------------------

uint32_t ClassLevel::Manage(Y2DSurface* screen, uint32_t* module, uint32_t* message, int32_t* keys,
                            uint32_t elapsed) {
  if (message == nullptr) return 0;
  const uint32_t msg = *message;
  // Attach must be handled before the mainData check below, since it is what sets mainData.
  if (msg == MSG_ATTACH) {
    mainData = MainDataFromAttach(keys);
    return 0;
  }
  if (mainData == nullptr || module == nullptr) return 0;
  int32_t noKeys[GK_COUNT] = {};
  // A missing key array is replaced by one of zeros, so the stylus and key reads further on always
  // have storage.
  if (keys == nullptr) keys = noKeys;

  // MSG_ENTER starts level 0; a level message starts level msg & 255, so 0x10000 + 12 starts level
  // 12. The word is then rewritten to MSG_FRAME so that the next call plays a frame.
  if (msg == MSG_ENTER || msg >= MSG_LEVEL) {
    BeginLevel(screen, keys, msg >= MSG_LEVEL ? static_cast<uint8_t>(msg & 255) : 0);
    *message = MSG_FRAME;
    return 0;
  }
  if (msg == MSG_RESTORE) {  // back from minimising: playing, it pauses
    // The title screen gets MSG_FROMSCREEN plus the level's module number, so the word it receives
    // names the screen it came from.
    if (playState == PLAY_RUNNING && PauseAllowed()) {
      *message = MSG_FROMSCREEN + *module;
      *module = SCREEN_TITLE;
    }
    return 0;
  }
  if (msg != MSG_FRAME) return 0;

  switch (playState) {
    case PLAY_OPENING: {
      ClassGraphics* g = mainData->graphics;
      if (g != nullptr) g->DrawBackDrop(screen);
      // Without graphics the opening is skipped at once. Otherwise play starts when Transition
      // reports the drop finished by returning nonzero.
      if (g == nullptr || g->Transition(screen, elapsed) != 0) playState = PLAY_RUNNING;
      break;
    }
    case PLAY_TALLY_SLIDE:
    case PLAY_TALLY_COUNT:
      Tally(screen, module, message, elapsed);
      break;
    case PLAY_LEAVE:
      *module = SCREEN_MAP;
      *message = LEVEL_BACK;
      break;
    case PLAY_NEXT_STAGE:
      NextStage(message);
      break;
    // PLAY_RUNNING and the play loop's end states 2 to 6 all run through PlayFrame.
    default:
      PlayFrame(screen, module, message, keys, elapsed);
      break;
  }
  return 0;
}

void ClassLevel::BeginLevel(Y2DSurface* screen, int32_t* keys, uint8_t level) {
  playState = PLAY_OPENING;
  tallyClock = 0;
  playClock = 0;
  // Links the slots, then resets the player before the level is read: what
  // the level's entities write into the player as they are made (the wave
  // chooser's cells) stays.
  StartLevel(level);
  ClassGraphics* g = mainData->graphics;
  if (g != nullptr) {
    // The transition is started and the old screen captured as the backdrop first. The new level
    // is then processed with zero time and drawn into the back surface, which the opening drops
    // in.
    g->Transition(screen, ClassGraphics::kTransitionStart);
    if (screen != nullptr) g->CaptureBackDrop(screen);
  }
  mainData->skipFrameTime = 1;
  ProcessEntities(keys, 0, 1);
  if (g != nullptr) {
    Y2DSurface* back = nullptr;
    g->GetBackSurface(back);
    RenderAll(back);
  }
}

void ClassLevel::PlayFrame(Y2DSurface* screen, uint32_t* module, uint32_t* message, int32_t* keys,
                           uint32_t elapsed) {
  // Long frames are cut to 100 ms and played as 32 ms slices plus the remainder. Example: 70 ms
  // gives 32, 32 and 6, and input rates are checked after each full slice only. A frame of exactly
  // 32 ms runs as one final slice.
  uint32_t left = Min(elapsed, kLevelMaxFrameMs);
  while (left > kLevelSliceMs) {
    ProcessEntities(keys, kLevelSliceMs, 0);
    CheckInputRates(keys, 0);
    left -= kLevelSliceMs;
  }
  ProcessEntities(keys, left, 0);
  RenderAll(screen);

  // Game over and time up leave only once their banner has settled for 500 ms. Pausing is looked
  // at only while play is running.
  if ((playState == PLAY_GAMEOVER_SETTLED || playState == PLAY_TIMEUP_SETTLED) && bannerPhase >= kLevelLeaveAfterMs) {
    LeaveSettled(module, message);
  } else if (playState == PLAY_RUNNING && PauseAllowed() && PausePressed(keys)) {
    *message = MSG_FROMSCREEN + *module;
    *module = SCREEN_TITLE;
  }
}

bool ClassLevel::PauseAllowed() {
  // Pausing needs a live hero in a valid slot, and is refused while the hero is hurt or cheering.
  if (heroSlot >= kEntitySlots || slots[heroSlot].type != kHeroType) return false;
  const int32_t state = slots[heroSlot].param;
  return state != HERO_HURT && state != HERO_CHEER;
}

bool ClassLevel::PausePressed(const int32_t* keys) {
  bool pressed = false;
  ClassYInput* input = mainData->coreData != nullptr ? mainData->coreData->input : nullptr;
  if (input != nullptr && input->GetKeyPressCount(kPauseAction, false) != 0) {
    pressed = true;
    // The presses are taken: the pause menu must not see them again.
    uint32_t taken = 0;
    while (taken < YINPUT_QUEUE && input->GetKeyEvent(kPauseAction) != 0) ++taken;
  }
  const int32_t w = mainData->entityInfo[ICON_WEAPON].width;
  const int32_t x = keys[GK_STYLUSX], y = keys[GK_STYLUSY];
  // The tap area is the time icon's column, as RenderHUD lays it out: x from 320 - 3w up to 320 -
  // 2w, in the top 32 rows. With w = 32 that is x from 224 to 255.
  if (keys[GK_STYLUS] == 1 && y <= 31 && x >= 320 - 3 * w && x < 320 - 2 * w) pressed = true;  // the clock icon
  return pressed;
}

void ClassLevel::LeaveSettled(uint32_t* module, uint32_t* message) {
  ClassPlayer& player = *mainData->player;
  // Game over goes to the title with a result. In an adventure, time up goes back to the map.
  // Marathon and Hot tour replay the level with the module unchanged, and every other instant game
  // ends at the title.
  if (playState == PLAY_GAMEOVER_SETTLED) {
    *module = SCREEN_TITLE;
    *message = LEVEL_RESULT;
  } else if (player.gameType == GAME_ADVENTURE) {
    *module = SCREEN_MAP;
    *message = LEVEL_BACK;
  } else if (player.letter == INSTANT_MARATHON || player.letter == INSTANT_HOTTOUR) {
    player.carryScore = player.score;  // the stage again, with the score it had
    *message = MSG_LEVEL + levelNumber;
  } else {
    *module = SCREEN_TITLE;
    *message = LEVEL_RESULT;
  }
}

void ClassLevel::NextStage(uint32_t* message) {
  ClassPlayer& player = *mainData->player;
  player.carryScore = player.score;
  // The counter is raised before the message is built, so Level_NextStageMessage sees the counter
  // after the step. The module is left unchanged, so the level screen itself starts the stage.
  if (player.letter == INSTANT_MARATHON || player.letter == INSTANT_HOTTOUR) ++player.instantCounter;
  *message = Level_NextStageMessage(player.letter, player.instantCounter, levelNumber);
}

// --- Drawing -----------------------------------------------------------------------

void ClassLevel::RenderAll(Y2DSurface* screen) {
  ClassPlayer& player = *mainData->player;
  ClassGraphics* g = mainData->graphics;
  const int32_t viewX = player.scrollX, viewY = player.scrollY;
  if (g != nullptr) {
    const int64_t w = static_cast<int64_t>(header.width) * 16;
    int64_t bx = 0;
    if (w != 320) {
      // The background moves by half the scroll. Example: w = 640 and viewX = 320 << 8 give 81920
      // * 160 / 320 = 40960, then >> 8 = 160, the most allowed. The w != 320 test avoids dividing
      // by zero, and a narrower level gives a negative value, which is clamped to 0.
      bx = static_cast<int64_t>(viewX) * 160 / (w - 320);
      if (bx > viewX) bx = viewX;
      bx = bx < 0 ? 0 : (bx >> 8) < 160 ? bx >> 8 : 160;
    }
    // Parallax is a percentage of the scroll in whole pixels. Example: parallax 50 and viewY = 200
    // << 8 give 100 + backgroundY.
    const int64_t by = static_cast<int64_t>(header.parallax) * (viewY >> 8) / 100 + backgroundY;
    // A picture smaller than the scroll needs is copied from its last
    // window rather than from outside it.
    Y2DSurface* picture = nullptr;
    g->GetBackGround(picture);
    int32_t sx, sy;
    Level_BackgroundSource(bx, by, picture->GetWidth(), picture->GetHeight(), sx, sy);
    g->DrawBackGround(screen, sx, sy);

    // Layers are drawn in order, so entities of a higher layer cover those of a lower one.
    for (uint32_t layer = 0; layer < kEntityRenderLayers; ++layer)
      Entity_RenderLayer(slots, layer, screen, viewX, viewY);

    if ((header.flags & LEVEL_RAIN) != 0) g->DrawRain(screen, playClock, viewX, viewY);
    RenderHUD(screen);
    if (playState == PLAY_GAMEOVER || playState == PLAY_GAMEOVER_SETTLED)
      g->DrawOptionText(screen, kBannerX, bannerY >> 8, kOptionRowGameOver, 255, true);
    if (playState == PLAY_TIMEUP || playState == PLAY_TIMEUP_SETTLED)
      g->DrawOptionText(screen, kBannerX, bannerY >> 8, kOptionRowTimeUp, 255, true);
  }

  // Completion is handled after the frame is drawn, so the finished playfield is what gets
  // darkened and captured for the tally.
  if (playState != PLAY_COMPLETE) return;
  // The hero celebrates for a second; a level whose hero is gone for good
  // (no slot to come back to, a record that turns it into nothing) is
  // complete without it.
  const bool heroGone = FindVostrel() == kNoHero && player.heroLost == 0;
  // The tally waits until the hero has celebrated for a second, unless the hero is gone.
  if (player.levelDone < kLevelDoneMs && !heroGone) return;
  if (player.gameType == GAME_INSTANT) {
    playState = PLAY_NEXT_STAGE;
  } else if (player.cheater == 0) {
    // Five points per whole second left. Example: 47300 ms gives 47 s, so 235.
    timeBonus = player.timeLeft / 1000 * 5;
    scoreBonus = player.score;
    if (g != nullptr) {
      // The darkened playfield becomes the backdrop that Tally redraws under its lines every
      // frame.
      g->DrawAlphaBar(screen, 0, 0, 320, 240, 0, kDarken);
      if (screen != nullptr) g->CaptureBackDrop(screen);
    }
    tallyClock = 0;
    blinkClock = 0;
    // The score restarts at 0, and the tally counts both bonuses back into it and into carryScore.
    player.score = 0;
    playState = PLAY_TALLY_SLIDE;
  } else {
    timeBonus = scoreBonus = 0;
    player.score = 0;
    playState = PLAY_LEAVE;
  }
}

void ClassLevel::Tally(Y2DSurface* screen, uint32_t* module, uint32_t* message, uint32_t elapsed) {
  ClassPlayer& player = *mainData->player;
  ClassGraphics* g = mainData->graphics;
  const int32_t h = g != nullptr ? g->GetFontHeight(0) : 0;
  tallyClock += elapsed;
  // The blink clock starts only once the counted score reaches the target, so it stays 0 and the
  // line stays plain until then.
  if (player.score >= header.targetScore) blinkClock += elapsed;
  if (playState == PLAY_TALLY_COUNT) {
    // Every 10 ms tick moves both bonuses, and a long frame runs several ticks. Example: 35 ms
    // runs three ticks and keeps 5 ms. Once both bonuses are empty the clock is no longer taken
    // down.
    while (tallyClock >= kTallyTickMs && (timeBonus != 0 || scoreBonus != 0)) {
      for (uint32_t* bonus : {&timeBonus, &scoreBonus}) {
        const uint32_t moved = Level_TallyTick(*bonus);
        player.score += moved;
        player.carryScore += moved;
      }
      tallyClock -= kTallyTickMs;
    }
  }

  if (g != nullptr) {
    g->DrawBackDrop(screen);
    static const char* const kLabels[4] = {"Time  Bonus: ", "Score Bonus: ", "Level Score: ", "Total Score: "};
    const uint32_t values[4] = {timeBonus, scoreBonus, player.score, player.carryScore};
    for (uint32_t i = 0; i < 4; ++i) {
      char text[48];
      std::snprintf(text, sizeof text, "%s%u", kLabels[i], static_cast<unsigned>(values[i]));
      const int32_t x = playState == PLAY_TALLY_SLIDE ? Level_TallyLineX(tallyClock, i) : kTallyX;
      // The lines are h apart, with 8 px more between the bonuses and the scores. With h = 10 they
      // sit at y 96, 106, 124 and 134.
      const int32_t y = 116 - 2 * h + static_cast<int32_t>(i) * h + 8 * static_cast<int32_t>(i / 2);
      if (i == 2 && blinkClock != 0)
        g->DrawFontColor(screen, 0, x, y, text, Level_TallyBlinkColour(blinkClock));
      else
        g->DrawFont(screen, 0, x, y, text);
    }
  }

  if (playState == PLAY_TALLY_SLIDE) {
    // Slot 0, which holds the new-best marker later, is created afresh with zero arguments before
    // counting starts. The clock restarts so that the count and the timers after it measure from
    // here.
    if (Level_TallyLineX(tallyClock, 3) >= kTallyX) {  // the last line is in place
      slots[0].OnCreate(0, 0, 0, 0, 0, 0, 0, 0);
      playState = PLAY_TALLY_COUNT;
      tallyClock = 0;
    }
    return;
  }
  // Until both bonuses are empty, the marker and the exit wait.
  if (timeBonus != 0 || scoreBonus != 0) return;

  const int32_t best = Level_BestScoreIndex(levelNumber);
  // Each stored best is 4 bytes from CFG_LEVEL_SCORES. Level 0 reads slot 0's address but never
  // uses or writes it, because stored is forced to 0 and best stays negative.
  const uint32_t at = CFG_LEVEL_SCORES + 4 * static_cast<uint32_t>(best >= 0 ? best : 0);
  const uint32_t stored = best >= 0 ? GameCfg_Get32(mainData->config, at) : 0;
  ClassEntity& marker = slots[0];
  if (tallyClock >= kTallyMarkerMs && best >= 0 && player.score > stored && marker.type != kBestMarkerType)
    marker.OnCreate(64, 124 + h / 2, kBestMarkerType, 0, 1, 1, 0, 0);  // a new best
  if (marker.type == kBestMarkerType) {
    marker.aniClock += elapsed;
    marker.Render(screen, 0, 0);
  }
  if (tallyClock < kTallyEndMs) return;
  // The configuration is written only when the stored best is beaten.
  if (best >= 0 && player.score > stored) GameCfg_Set32(mainData->config, at, player.score);
  *module = SCREEN_MAP;
  if (player.cheater != 0) {
    *message = LEVEL_BACK;
  } else {
    *message = LEVEL_RESULT + (player.score >= header.targetScore ? 1 : 0) +
               ((header.flags & LEVEL_MAPFLAG) != 0 ? 2 : 0);
  }
}

void ClassLevel::RenderHUD(Y2DSurface* screen) {
  ClassGraphics* g = mainData->graphics;
  if (g == nullptr) return;
  ClassPlayer& player = *mainData->player;
  const ENTITYINFO* info = mainData->entityInfo;
  const int32_t w = info[ICON_WEAPON].width;
  auto icon = [&](uint16_t type, int32_t x, int32_t y, int32_t shift) {
    const ENTITYINFO& r = info[type];
    g->DrawSprite(screen, x, y, r.sheetX + shift, r.sheetY, r.width, r.height, 1, 1, 0);
  };
  // A value under an icon: font 1, ending 28 pixels right of the icon's left.
  auto below = [&](int32_t iconX, int32_t y, const char* text) {
    // The text is right-aligned so that it ends 28 px right of the icon's left edge, whatever its
    // width.
    g->DrawFont(screen, 1, iconX + 28 - g->GetFontWidth(1, text), y, text);
  };
  // A number under an icon, or "w" (unlimited) while its cheat is on.
  auto value = [&](int32_t iconX, int32_t y, uint32_t v, bool unlimited) {
    char text[16];
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(v));
    below(iconX, y, unlimited ? "w" : text);
  };

  if (player.cheater != 0) {
    g->DrawFontColor(screen, 0, 8, 2, "CHEATER", kRed);
  } else if (player.gameType != GAME_INSTANT) {
    // Scores beyond INT32_MAX are clamped before the cast. Six digits are a minimum width, so
    // larger scores print longer.
    RenderFillNumber(screen, 8, 2, static_cast<int32_t>(Min(player.score, INT32_MAX)), 6);
  } else {
    // A letter below INSTANT_ENDURANCE wraps to a large unsigned value and fails the range test,
    // so that game shows a best of 0.
    const uint32_t game = static_cast<uint32_t>(player.letter) - INSTANT_ENDURANCE;
    const uint32_t best = game < kInstantGames ? GameCfg_Get32(mainData->config, CFG_INSTANT_BEST + 4 * game) : 0;
    const uint32_t n = RenderFillNumberColor(screen, 8, 2, static_cast<int32_t>(Min(best, INT32_MAX)), 6, kYellow);
    // "(High)" starts 10 px past the characters the best score took, which DrawPadded returns as
    // the length of its text.
    g->DrawFontColor(screen, 0, static_cast<int32_t>(n) * g->GetFontWidth(0) + 10, 2, "(High)", kYellow);
    RenderFillNumber(screen, 8, g->GetFontHeight(0) + 2, static_cast<int32_t>(Min(player.score, INT32_MAX)), 6);
  }

  const MAINDATA* data = mainData;
  const int32_t timeX = 320 - 3 * w, weaponX = 320 - 2 * w, lifeX = 320 - w;
  icon(ICON_TIME, timeX, 4, 0);
  value(timeX, 24, player.timeLeft / 1000, behave::CheatOn(data, behave::CHEAT_TIME));

  // Shifting the source by weapon * w picks that weapon's picture out of the three drawn side by
  // side.
  icon(ICON_WEAPON, weaponX, 4, player.weapon * w);
  // The harpoon shows "w" while its cheat is on and "2x" or "3x" for power 2 or 3; at any other
  // power it shows nothing. Weapon 1 shows its seed count, and other weapons show no value.
  if (player.weapon == 0) {
    if (behave::CheatOn(data, behave::CHEAT_POWERHARPOON))
      below(weaponX, 24, "w");
    else if (player.harpoonPower == 2 || player.harpoonPower == 3)
      below(weaponX, 24, player.harpoonPower == 2 ? "2x" : "3x");
  } else if (player.weapon == 1) {
    value(weaponX, 24, player.seeds, behave::CheatOn(data, behave::CHEAT_SEEDS));
  }

  icon(ICON_LIFE, lifeX, 4, 0);
  value(lifeX, 24, player.lives, behave::CheatOn(data, behave::CHEAT_LIVES));

  const uint32_t t = player.noFireTimer;
  // Above 1152 ms the no-fire icon stays lit. Below that it shows for 96 ms of every 192: t = 1000
  // gives remainder 40 and the icon shows, while t = 1100 gives 140 and it is hidden.
  if (t != 0 && (t > 1152 || t % 192 <= 95)) icon(ICON_NOFIRE, 320 - 2 * w + 8, 12, 0);

  if (header.goalKind == GOAL_HEAD) {
    icon(ICON_HEAD, lifeX, w + 4, 0);
    value(lifeX, w + 24, player.bossHealth, false);
  } else if (header.goalKind == GOAL_BOUNCERS_COLLECT || header.goalKind == GOAL_COLLECT) {
    icon(ICON_GOAL, lifeX, w + 4, 0);
    // The count still to collect is clamped at 0 once the level's goal is met or passed.
    value(lifeX, w + 24, header.goalCount > player.collected ? header.goalCount - player.collected : 0, false);
  }
}

uint32_t ClassLevel::DrawPadded(Y2DSurface* screen, int32_t x, int32_t y, int32_t value, uint8_t digits,
                                int32_t flags, uint32_t colour) {
  char text[kMaxText + 1];
  // The width is a minimum digit count. Example: 42 with 6 digits gives "000042", and 1234567
  // gives all seven digits.
  const uint32_t width = Min(digits, kMaxText);
  // Negative values are drawn as 0.
  std::snprintf(text, sizeof text, "%0*u", static_cast<int>(width), static_cast<unsigned>(value < 0 ? 0 : value));
  ClassGraphics* g = mainData->graphics;
  if (g != nullptr) g->DrawFontFx(screen, 0, x, y, text, flags, colour);
  // The characters drawn are returned so that callers can place text after the number.
  return static_cast<uint32_t>(std::strlen(text));
}

uint32_t ClassLevel::RenderFillNumber(Y2DSurface* screen, int32_t x, int32_t y, int32_t value, uint8_t digits) {
  return DrawPadded(screen, x, y, value, digits, 1, 0);
}

uint32_t ClassLevel::RenderFillNumberColor(Y2DSurface* screen, int32_t x, int32_t y, int32_t value, uint8_t digits,
                                           uint32_t colour) {
  return DrawPadded(screen, x, y, value, digits, 7, colour);
}
