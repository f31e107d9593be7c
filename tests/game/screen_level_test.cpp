// The level screen: the start of a level, the slices of a frame, pause, the
// results handed back to the driver, the tally with its bonuses and new
// bests, the status display's numbers, the background window, and replays
// with a fixed seed and scripted keys that complete a small level of each
// goal kind and one that runs out of time.
#include <gtest/gtest.h>

#include "tests/game/screen_rig.h"

namespace {

// A behaviour that notes the elapsed ms and the fire key of every call.
struct Noted {
  uint32_t elapsed;
  int32_t fire;
};
std::vector<Noted>& Calls() {
  static std::vector<Noted> calls;
  return calls;
}
uint32_t NoteCall(void*, int32_t* keys, uint32_t elapsed, uint8_t message, uint32_t) {
  if (message == EMSG_FRAME) Calls().push_back({elapsed, keys != nullptr ? keys[GK_C_FIRE] : -1});
  return 0;
}
constexpr uint16_t kNoter = 44;

// A rig at play: the hero standing in a plain room, the level screen in
// state 0 after its opening.
struct Playing : ScreenRig {
  explicit Playing(uint8_t goal = GOAL_NONE) {
    LevelRecord r = Room(goal, 160);
    r.goalCount = 3;
    WriteLevels({r});
    Enter(1);
    for (int i = 0; i < 200 && level->playState == PLAY_OPENING; ++i) ScreenFrame(16);
    data->entityScripts[61] = NoteCall;
    Type(kNoter).script = 61;
    Type(kNoter).flags = ENTITY_REALTIME;
  }
  ClassEntity& Hero() { return HeroEntity(); }
  void Run(uint32_t ms) {
    Calls().clear();
    ScreenFrame(ms);
  }
  std::vector<uint32_t> Slices() {
    std::vector<uint32_t> s;
    for (const Noted& n : Calls()) s.push_back(n.elapsed);
    return s;
  }
};

TEST(LevelScreen, AttachKeepsTheSharedContextAndDoesNothingElse) {
  ClassLevel level;
  MAINDATA data{};
  uint32_t message = MSG_ATTACH;
  EXPECT_EQ(0u, level.Manage(nullptr, nullptr, &message, AttachArgument(&data), 0));
  EXPECT_EQ(&data, level.mainData);
  EXPECT_EQ(MSG_ATTACH, message);
}

TEST(LevelScreen, StartsTheLevelItIsAskedFor) {
  struct Case {
    uint32_t message;
    uint8_t level;
  } cases[] = {{MSG_ENTER, 0}, {MSG_LEVEL + 2, 2}, {MSG_LEVEL + 256 + 1, 1}};
  for (const Case& c : cases) {
    ScreenRig rig;
    LevelRecord one = Room(GOAL_NONE, 100), two = Room(GOAL_NONE, 200);
    rig.WriteLevels({one, two});
    rig.level->playState = PLAY_RUNNING;
    rig.level->tallyClock = 77;
    rig.message = c.message;
    rig.level->Manage(rig.Screen(), &rig.module, &rig.message, rig.keys, 16);
    EXPECT_EQ(MSG_FRAME, rig.message);
    EXPECT_EQ(SCREEN_LEVEL, rig.module);
    EXPECT_EQ(c.level, rig.level->levelNumber) << std::hex << c.message;
    EXPECT_EQ(PLAY_OPENING, rig.level->playState);
    EXPECT_EQ(0u, rig.level->tallyClock);
    EXPECT_EQ(1, rig.data->skipFrameTime) << "slow work: the next frame runs with 0 ms";
    EXPECT_NE(kNoHero, rig.level->heroSlot) << "one step has run";
    if (c.level == 2) {
      EXPECT_EQ(200, rig.HeroEntity().CentreX());
    }
    if (c.level == 0) {
      EXPECT_EQ(15, rig.level->header.width);
    }
  }
}

TEST(LevelScreen, TheOpeningDropsInThenPlayBegins) {
  ScreenRig rig;
  rig.WriteLevels({Room(GOAL_NONE, 160)});
  rig.Enter(1);
  uint32_t frames = 0;
  while (rig.level->playState == PLAY_OPENING && frames < 1000) {
    const uint32_t clock = rig.player.timeLeft;
    rig.ScreenFrame(16);
    EXPECT_EQ(clock, rig.player.timeLeft) << "the clock stands while the level drops in";
    ++frames;
  }
  EXPECT_EQ(PLAY_RUNNING, rig.level->playState);
  EXPECT_GT(frames, 10u);
  rig.ScreenFrame(16);
  EXPECT_LT(rig.player.timeLeft, 120000u);
}

// Elapsed 100 runs three 32 ms slices and one of 4; 64 one of 32 and the
// rest of 32; 32 one call; a longer frame is played as 100 ms. Between
// slices the level's key repeat runs with 0 ms.
TEST(LevelScreen, AFrameRunsInSlicesOfAtMost32Ms) {
  struct Case {
    uint32_t elapsed;
    std::vector<uint32_t> slices;
  } cases[] = {{100, {32, 32, 32, 4}}, {64, {32, 32}}, {32, {32}}, {33, {32, 1}}, {7, {7}}, {0, {0}},
               {5000, {32, 32, 32, 4}}};
  for (const Case& c : cases) {
    Playing rig;
    rig.Make(kNoter, 100, 100);
    rig.Run(c.elapsed);
    EXPECT_EQ(c.slices, rig.Slices()) << c.elapsed;
  }
  Playing rig;
  rig.Make(kNoter, 100, 100);
  rig.Hold({GK_FIRE});
  rig.Run(100);
  std::vector<int32_t> fire;
  for (const Noted& n : Calls()) fire.push_back(n.fire);
  EXPECT_EQ((std::vector<int32_t>{1, 350, 350, 350}), fire);
}

TEST(LevelScreen, ThePauseKeyPausesOnlyAHeroAtPlay) {
  Playing rig;
  rig.input.AddKeyMapping(kPauseAction, 9);
  rig.input.OnKeyDown(9);
  rig.Hero().param = HERO_HURT;
  rig.ScreenFrame(16);
  EXPECT_EQ(SCREEN_LEVEL, rig.module);
  EXPECT_EQ(1u, rig.input.GetKeyPressCount(kPauseAction, false)) << "the press stays in the queue";

  rig.HeroEntity().param = HERO_GROUND;
  rig.ScreenFrame(16);
  EXPECT_EQ(SCREEN_TITLE, rig.module);
  EXPECT_EQ(LEVEL_BACK, rig.message);
  EXPECT_EQ(0u, rig.input.GetKeyPressCount(kPauseAction, false)) << "the press was taken";

  // The title's resume hands back a plain frame: the level goes on as it was.
  const uint32_t clock = rig.player.timeLeft;
  rig.module = SCREEN_LEVEL;
  rig.message = MSG_FRAME;
  rig.ScreenFrame(16);
  EXPECT_EQ(PLAY_RUNNING, rig.level->playState);
  EXPECT_LT(rig.player.timeLeft, clock);
}

TEST(LevelScreen, TheClockIconAndARestorePauseToo) {
  const int32_t w = 24;  // the weapon icon's width
  struct Case {
    int32_t x, y;
    bool pauses;
  } cases[] = {{320 - 3 * w, 0, true}, {320 - 2 * w - 1, 31, true}, {320 - 2 * w, 10, false},
               {320 - 3 * w - 1, 10, false}, {320 - 3 * w, 32, false}};
  for (const Case& c : cases) {
    Playing rig;
    rig.keys[GK_STYLUS] = 1;
    rig.keys[GK_STYLUSX] = c.x;
    rig.keys[GK_STYLUSY] = c.y;
    rig.level->Manage(rig.Screen(), &rig.module, &rig.message, rig.keys, 16);
    EXPECT_EQ(c.pauses ? SCREEN_TITLE : SCREEN_LEVEL, rig.module) << c.x << "," << c.y;
  }
  Playing rig;
  rig.message = MSG_RESTORE;
  rig.level->Manage(rig.Screen(), &rig.module, &rig.message, rig.keys, 0);
  EXPECT_EQ(SCREEN_TITLE, rig.module);
  EXPECT_EQ(LEVEL_BACK, rig.message);
  Playing cheering;
  cheering.Hero().param = HERO_CHEER;
  cheering.message = MSG_RESTORE;
  cheering.level->Manage(cheering.Screen(), &cheering.module, &cheering.message, cheering.keys, 0);
  EXPECT_EQ(SCREEN_LEVEL, cheering.module);
  EXPECT_EQ(MSG_RESTORE, cheering.message) << "left alone: the driver keeps its own word";
}

TEST(LevelScreen, WithoutAHeroPauseDoesNothingAndTheLevelRunsOn) {
  Playing rig;
  rig.input.AddKeyMapping(kPauseAction, 9);
  rig.input.OnKeyDown(9);
  rig.Hero().Destroy();
  rig.ScreenFrame(16);
  rig.ScreenFrame(16);
  EXPECT_EQ(SCREEN_LEVEL, rig.module);
  EXPECT_EQ(kNoHero, rig.level->heroSlot);
}

// A settled banner is left 500 ms later, by what ended the level.
TEST(LevelScreen, SettledBannersHandBackByGameAndLetter) {
  struct Case {
    uint8_t state, gameType, letter;
    uint32_t module, message;
  } cases[] = {
      {PLAY_GAMEOVER_SETTLED, GAME_ADVENTURE, 0, SCREEN_TITLE, LEVEL_RESULT},
      {PLAY_TIMEUP_SETTLED, GAME_ADVENTURE, 0, SCREEN_MAP, LEVEL_BACK},
      {PLAY_TIMEUP_SETTLED, GAME_INSTANT, INSTANT_MARATHON, SCREEN_LEVEL, MSG_LEVEL + 1},
      {PLAY_TIMEUP_SETTLED, GAME_INSTANT, INSTANT_HOTTOUR, SCREEN_LEVEL, MSG_LEVEL + 1},
      {PLAY_TIMEUP_SETTLED, GAME_INSTANT, INSTANT_GOLDMINE, SCREEN_TITLE, LEVEL_RESULT},
  };
  for (const Case& c : cases) {
    Playing rig;
    rig.player.gameType = c.gameType;
    rig.player.letter = c.letter;
    rig.player.score = 321;
    rig.player.carryScore = 5;
    rig.level->playState = c.state;
    rig.level->bannerPhase = 400;
    rig.ScreenFrame(32);  // 432 ms
    ASSERT_EQ(MSG_FRAME, rig.message);
    rig.ScreenFrame(100);
    EXPECT_EQ(c.module, rig.module) << int(c.state) << " " << c.letter;
    EXPECT_EQ(c.message, rig.message) << int(c.state) << " " << c.letter;
    if (c.module == SCREEN_LEVEL) {
      EXPECT_EQ(321u, rig.player.carryScore) << "the stage again with its score";
    }
  }
}

// Tally arithmetic: every 10 ms up to 1111 points move from each bonus.
TEST(Tally, ABonusOf12345Becomes11234AfterOneTick) {
  uint32_t bonus = 12345;
  EXPECT_EQ(1111u, Level_TallyTick(bonus));
  EXPECT_EQ(11234u, bonus);
  struct Case {
    uint32_t before, after;
  } cases[] = {{5, 4}, {1, 0}, {0, 0}, {100, 89}, {99, 98}, {1000, 889}, {10000, 8889}, {9999, 9888}};
  for (const Case& c : cases) {
    uint32_t b = c.before;
    EXPECT_EQ(c.before - c.after, Level_TallyTick(b)) << c.before;
    EXPECT_EQ(c.after, b) << c.before;
  }
  // Counting down from any value never goes below 0 and ends at 0.
  for (uint32_t start : {0u, 7u, 12345u, 99999u}) {
    uint32_t b = start, total = 0, ticks = 0;
    while (b != 0 && ticks < 1000) {
      total += Level_TallyTick(b);
      ++ticks;
    }
    EXPECT_EQ(start, total);
  }
}

TEST(Tally, LinesSlideInAndTheScoreLineBlinks) {
  EXPECT_EQ(-320, Level_TallyLineX(0, 0));
  EXPECT_EQ(-344, Level_TallyLineX(0, 1));
  EXPECT_EQ(76, Level_TallyLineX(10000, 3));
  EXPECT_EQ(75, Level_TallyLineX(748, 3));
  EXPECT_EQ(76, Level_TallyLineX(749, 3));
  EXPECT_EQ(0xFFFFFFu, Level_TallyBlinkColour(0));
  EXPECT_EQ(0x00FFFFu, Level_TallyBlinkColour(255));
  EXPECT_EQ(0x00FFFFu, Level_TallyBlinkColour(256));
  EXPECT_EQ(0xFFFFFFu, Level_TallyBlinkColour(511));
  EXPECT_EQ(0xFFFFFFu, Level_TallyBlinkColour(512));
}

// A rig in play state 6 with the hero celebrating for long enough.
struct Cleared : Playing {
  explicit Cleared(uint32_t score, uint32_t timeLeft, uint8_t levelNumber = 1) {
    level->levelNumber = levelNumber;
    level->playState = PLAY_COMPLETE;
    player.levelDone = 1000;
    player.score = score;
    player.carryScore = 1000;
    player.timeLeft = timeLeft;
    Hero().param = HERO_CHEER;
  }
  // Frames of 16 ms until the module leaves; the frames run.
  uint32_t RunTally(uint32_t limit = 2000) {
    uint32_t n = 0;
    while (!Left() && n < limit) {
      ScreenFrame(16);
      ++n;
    }
    return n;
  }
};

TEST(Tally, CountsBothBonusesIntoBothScoresAndHandsTheResultToTheMap) {
  Cleared rig(1234, 57900);
  rig.level->header.targetScore = 1500;
  rig.level->header.flags = LEVEL_MAPFLAG;
  rig.ScreenFrame(16);
  ASSERT_EQ(PLAY_TALLY_SLIDE, rig.level->playState);
  EXPECT_EQ(57u * 5, rig.level->timeBonus);
  EXPECT_EQ(1234u, rig.level->scoreBonus);
  EXPECT_EQ(0u, rig.player.score);
  rig.RunTally();
  EXPECT_EQ(285u + 1234, rig.player.score);
  EXPECT_EQ(1000u + 285 + 1234, rig.player.carryScore);
  EXPECT_EQ(0u, rig.level->timeBonus);
  EXPECT_EQ(0u, rig.level->scoreBonus);
  EXPECT_EQ(SCREEN_MAP, rig.module);
  EXPECT_EQ(LEVEL_RESULT + 1 + 2, rig.message) << "target reached, map flag";
  EXPECT_EQ(1519u, GameCfg_Get32(rig.config, CFG_LEVEL_SCORES));
  EXPECT_NE(0u, rig.level->blinkClock);
}

// With a level score of 0 and no time left the tally counts nothing and
// leaves 2048 ms after the last line reached its place.
TEST(Tally, NothingToCountLeaves2048MsAfterTheLinesAreIn) {
  Cleared rig(0, 0);
  rig.ScreenFrame(16);
  uint32_t slide = 0;
  while (rig.level->playState == PLAY_TALLY_SLIDE && slide < 200) {
    rig.ScreenFrame(16);
    ++slide;
  }
  EXPECT_EQ(47u, slide) << "749 ms: the last line in place";
  ASSERT_EQ(PLAY_TALLY_COUNT, rig.level->playState);
  const uint32_t frames = rig.RunTally();
  EXPECT_EQ(128u, frames) << "2048 ms at 16 ms a frame";
  EXPECT_EQ(LEVEL_RESULT, rig.message) << "target of 100 not reached, no map flag";
  EXPECT_EQ(0u, rig.player.score);
}

// The new-best marker shows and the table changes only for a strictly
// greater score; level 0 has no place in the table.
TEST(Tally, ANewBestOnlyWhenStrictlyGreater) {
  struct Case {
    uint32_t stored, bonus;
    uint8_t level;
    bool best;
  } cases[] = {{500, 500, 1, false}, {500, 501, 1, true}, {500, 499, 1, false}, {0, 1, 50, true},
               {0, 1, 51, true},     {0, 10, 0, false}};
  for (const Case& c : cases) {
    Cleared rig(c.bonus, 0, c.level);
    const int32_t index = Level_BestScoreIndex(c.level);
    if (index >= 0) GameCfg_Set32(rig.config, CFG_LEVEL_SCORES + 4 * index, c.stored);
    bool marker = false;
    while (!rig.Left() && rig.frames < 2000) {
      rig.ScreenFrame(16);
      if (rig.level->playState == PLAY_TALLY_COUNT && rig[0].type == 51) marker = true;
    }
    EXPECT_EQ(c.best, marker) << c.stored << " " << c.bonus << " level " << int(c.level);
    if (index >= 0) {
      EXPECT_EQ(c.best ? c.bonus : c.stored, GameCfg_Get32(rig.config, CFG_LEVEL_SCORES + 4 * index));
    }
    for (uint32_t i = 0; i < 50; ++i) {
      if (static_cast<int32_t>(i) != index) {
        EXPECT_EQ(0u, GameCfg_Get32(rig.config, CFG_LEVEL_SCORES + 4 * i));
      }
    }
  }
  EXPECT_EQ(-1, Level_BestScoreIndex(0));
  EXPECT_EQ(0, Level_BestScoreIndex(1));
  EXPECT_EQ(49, Level_BestScoreIndex(50));
  EXPECT_EQ(0, Level_BestScoreIndex(51));
  EXPECT_EQ(4, Level_BestScoreIndex(255));
}

TEST(Tally, ACheaterLeavesWith32772AndNoProgress) {
  Cleared rig(900, 40000);
  rig.player.cheater = 1;
  rig.ScreenFrame(16);
  EXPECT_EQ(PLAY_LEAVE, rig.level->playState);
  EXPECT_EQ(0u, rig.level->timeBonus);
  EXPECT_EQ(0u, rig.level->scoreBonus);
  EXPECT_EQ(0u, rig.player.score);
  rig.ScreenFrame(16);
  EXPECT_EQ(SCREEN_MAP, rig.module);
  EXPECT_EQ(32772u, rig.message);
  EXPECT_EQ(0u, rig.player.carryScore) << "a cheater's scores stay 0";
  EXPECT_EQ(0u, GameCfg_Get32(rig.config, CFG_LEVEL_SCORES));
}

TEST(Tally, WaitsForTheHeroesCelebrationButNotForAHeroThatIsGone) {
  Cleared rig(10, 0);
  rig.player.levelDone = 999;
  rig.Hero().param = HERO_CHEER;
  rig.level->RenderAll(rig.Screen());
  EXPECT_EQ(PLAY_COMPLETE, rig.level->playState);
  // The hero falls off and has a life: it comes back and celebrates first.
  rig.Hero().Destroy();
  rig.player.heroLost = 1;
  rig.level->RenderAll(rig.Screen());
  EXPECT_EQ(PLAY_COMPLETE, rig.level->playState);
  // Gone for good (no slot, or turned into nothing): the level is complete.
  rig.player.heroLost = 0;
  rig.level->RenderAll(rig.Screen());
  EXPECT_EQ(PLAY_TALLY_SLIDE, rig.level->playState);
}

// Instant stages go on: Marathon and Hot tour at their next stage, the
// others with the same level; the score is carried.
TEST(NextStage, TheMarathonCounter4GivesMessage0x10005) {
  EXPECT_EQ(0x10005u, Level_NextStageMessage(INSTANT_MARATHON, 4, 3));
  EXPECT_EQ(0x10003u, Level_NextStageMessage(INSTANT_MARATHON, 20, 7));
  EXPECT_EQ(0x10009u + 5, Level_NextStageMessage(INSTANT_HOTTOUR, 19, 9));
  EXPECT_EQ(0x10002u, Level_NextStageMessage(INSTANT_GOLDMINE, 7, 2));
  struct Case {
    uint8_t letter;
    uint32_t counter, step, message;
  } cases[] = {{INSTANT_MARATHON, 3, 1, 0x10005},
               {INSTANT_HOTTOUR, 13, 1, 0x10009},
               {INSTANT_ENDURANCE, 13, 0, 0x10001},
               {INSTANT_SKYSCRAPER, 0, 0, 0x10001}};
  for (const Case& c : cases) {
    Cleared rig(700, 5000);
    rig.player.gameType = GAME_INSTANT;
    rig.player.letter = c.letter;
    rig.player.instantCounter = c.counter;
    rig.ScreenFrame(16);  // the instant rules of the play loop may count too
    EXPECT_EQ(PLAY_NEXT_STAGE, rig.level->playState);
    const uint32_t counter = rig.player.instantCounter;
    const uint32_t score = rig.player.score;
    rig.ScreenFrame(16);
    EXPECT_EQ(SCREEN_LEVEL, rig.module);
    EXPECT_EQ(c.message, rig.message) << c.letter;
    EXPECT_EQ(counter + c.step, rig.player.instantCounter);
    EXPECT_EQ(score, rig.player.carryScore) << "the total becomes the level score";
  }
}

TEST(StatusDisplay, ZeroPaddedNumbers) {
  Playing rig;
  struct Case {
    int32_t value;
    uint8_t digits;
    uint32_t length;
  } cases[] = {{0, 6, 6}, {1234567, 6, 7}, {42, 0, 2}, {5, 40, 23}, {-3, 2, 2}, {2147483647, 1, 10}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.length, rig.level->RenderFillNumber(rig.Screen(), 8, 2, c.value, c.digits)) << c.value;
    EXPECT_EQ(c.length, rig.level->RenderFillNumberColor(rig.Screen(), 8, 2, c.value, c.digits, 0xFF)) << c.value;
  }
}

// The background window never leaves the picture: with parallax 99 and a
// 21-tile level the scroll asks for rows far below a 260-row picture.
TEST(Background, TheSourceWindowStaysInsideThePicture) {
  int32_t x, y;
  Level_BackgroundSource(10, 20, 480, 300, x, y);
  EXPECT_EQ(10, x);
  EXPECT_EQ(20, y);
  Level_BackgroundSource(200, 415, 480, 260, x, y);
  EXPECT_EQ(160, x);
  EXPECT_EQ(20, y);
  Level_BackgroundSource(-5, -320, 320, 240, x, y);
  EXPECT_EQ(0, x);
  EXPECT_EQ(0, y);
  Level_BackgroundSource(50, 50, 100, 100, x, y);
  EXPECT_EQ(0, x);
  EXPECT_EQ(0, y);

  Playing rig;
  ClassGraphics& g = rig.sheet.g;
  rig.sheet.host.display.CreateSurface(&g.backGround, 320, 260, 0);
  for (int32_t row = 0; row < 260; ++row) {
    const tagRECT r = {0, row, 320, row + 1};
    g.backGround.FillRect(&r, static_cast<uint32_t>(row) * 0x010101u & 0xFFFFFF, 0, 0);
  }
  rig.level->header.height = 21;
  rig.level->header.parallax = 99;
  rig.level->backgroundY = Level_BackgroundY(21, 99);
  rig.player.scrollY = 96 * 256;  // the bottom of the level
  rig.Screen()->FillRect(nullptr, 0x123456, 0, 0);
  for (ClassEntity& e : rig.level->slots) e.Destroy();  // nothing over the picture
  rig.level->RenderAll(rig.Screen());
  for (int32_t row : {0, 100, 239}) {
    const uint32_t want = static_cast<uint32_t>(row + 20) * 0x010101u & 0xFFFFFF;
    EXPECT_EQ(want, rig.Screen()->GetPixel(160, row) & 0xFFFFFF) << row;
  }
}

// --- Replays -----------------------------------------------------------------------

// A small level played from its start with a fixed seed: the hero fires on
// one frame in every twenty and walks right when asked; frames of 16, 17
// and 40 ms by turns. What the run saw at the start of the tally.
struct Replay {
  uint32_t frames = 0;
  uint32_t module = 0, message = 0;
  uint32_t timeBonus = 0, scoreBonus = 0, carryBefore = 0, timeLeft = 0;
  uint32_t score = 0, carry = 0, best = 0;
  uint8_t lives = 0;
  bool tallied = false;
  uint32_t checksum = 0;
};

Replay PlayLevel(const LevelRecord& record, bool walk, uint32_t seed = 4242, uint8_t lives = 9,
                 uint16_t headHits = 1) {
  ScreenRig rig(seed);
  rig.Type(122).value0 = headHits;
  rig.player.lives = lives;
  rig.player.carryScore = 250;
  rig.WriteLevels({record});
  rig.Enter(1);
  Replay r;
  static const uint32_t kFrameMs[3] = {16, 17, 40};
  while (!rig.Left() && rig.frames < 4000) {
    rig.held.clear();
    if (rig.frames % 20 == 0) rig.held.insert(GK_FIRE);
    if (walk) rig.held.insert(GK_RIGHT);
    const uint8_t before = rig.level->playState;
    rig.ScreenFrame(kFrameMs[rig.frames % 3]);
    if (before == PLAY_COMPLETE && rig.level->playState == PLAY_TALLY_SLIDE) {
      r.tallied = true;
      r.timeBonus = rig.level->timeBonus;
      r.scoreBonus = rig.level->scoreBonus;
      r.carryBefore = rig.player.carryScore;
      r.timeLeft = rig.player.timeLeft;
    }
  }
  r.frames = rig.frames;
  r.module = rig.module;
  r.message = rig.message;
  r.score = rig.player.score;
  r.carry = rig.player.carryScore;
  r.best = GameCfg_Get32(rig.config, CFG_LEVEL_SCORES);
  r.lives = rig.player.lives;
  r.checksum = rig.Checksum();
  return r;
}

void ExpectTallied(const Replay& r, uint32_t message, const char* name) {
  EXPECT_TRUE(r.tallied) << name;
  EXPECT_EQ(SCREEN_MAP, r.module) << name;
  EXPECT_EQ(message, r.message) << std::hex << name;
  EXPECT_EQ(r.timeLeft / 1000 * 5, r.timeBonus) << name;
  EXPECT_GT(r.timeBonus, 0u) << name;
  EXPECT_EQ(r.timeBonus + r.scoreBonus, r.score) << name;
  EXPECT_EQ(r.carryBefore + r.timeBonus + r.scoreBonus, r.carry) << name;
  EXPECT_EQ(r.score, r.best) << name << ": the first best of level 1";
}

TEST(Replay, ClearTheBouncers) {
  LevelRecord level = Room(GOAL_BOUNCERS, 160);
  level.entities.push_back(Entity(127, 200, 100, 1));
  const Replay r = PlayLevel(level, false);
  ExpectTallied(r, LEVEL_RESULT + 1, "clear");
  EXPECT_GT(r.scoreBonus, 0u) << "a pop scores";
  const Replay again = PlayLevel(level, false);
  EXPECT_EQ(r.frames, again.frames) << "the same seed and keys play the same game";
  EXPECT_EQ(r.checksum, again.checksum);
}

TEST(Replay, ClearThenCollect) {
  LevelRecord level = Room(GOAL_BOUNCERS_COLLECT, 160);
  level.goalCount = 2;
  level.flags = LEVEL_MAPFLAG;
  level.entities.push_back(Entity(127, 200, 100, 1));
  for (int32_t x : {160, 168}) level.entities.push_back(Entity(52, x, 210, 0));  // hidden until the bouncer is gone
  const Replay r = PlayLevel(level, false);
  ExpectTallied(r, LEVEL_RESULT + 1 + 2, "clear then collect");
}

TEST(Replay, Collect) {
  LevelRecord level = Room(GOAL_COLLECT, 40);
  level.goalCount = 3;
  level.targetScore = 5000;  // not reached
  for (int32_t x : {120, 180, 240}) level.entities.push_back(Entity(52, x, 216, 10));
  const Replay r = PlayLevel(level, true);
  ExpectTallied(r, LEVEL_RESULT, "collect");
}

TEST(Replay, TheHead) {
  LevelRecord level = Room(GOAL_HEAD, 160);
  level.entities.push_back(Entity(122, 160, 90));
  const Replay r = PlayLevel(level, false);
  ExpectTallied(r, LEVEL_RESULT + 1, "head");
}

// The wave chooser in the record selects its wave as the level starts (the
// player is reset before the record is read): star rain and two bouncers.
TEST(Replay, Waves) {
  LevelRecord level = Room(GOAL_WAVES, 160);
  level.entities.push_back(Entity(17, 0, 0, 1));
  level.entities.push_back(Entity(17, 0, 0, 2));
  const Replay r = PlayLevel(level, false);
  ExpectTallied(r, LEVEL_RESULT + 1, "waves");
  EXPECT_GT(r.scoreBonus, 0u);

  ScreenRig rig;
  rig.WriteLevels({level});
  rig.Enter(1);
  EXPECT_EQ(2, rig.player.cells[0]);
  EXPECT_EQ(3, rig.player.cells[1]);
  while (rig.level->playState == PLAY_OPENING && rig.frames < 500) rig.ScreenFrame(16);
  EXPECT_EQ(GOAL_WAVES, rig.level->header.goalKind);
  rig.ScreenFrame(16);  // the first step of play
  EXPECT_EQ(3, rig.player.cells[1]);
  EXPECT_EQ(GOAL_BOUNCERS, rig.level->header.goalKind) << "the wave came at once";
  EXPECT_EQ(1u, rig.Holding(13).size()) << "star rain";
  EXPECT_EQ(2u, rig.Holding(1).size() + rig.Holding(133).size()) << "two bouncers, one still delayed";
}

// Time runs out: with a life left the banner falls, the hero loses the
// life and the map gets 32772; without one it is game over for the title.
TEST(Replay, OutOfTime) {
  LevelRecord level = Room(GOAL_COLLECT, 160, 3);
  level.goalCount = 5;
  const Replay r = PlayLevel(level, false, 4242, 2);
  EXPECT_FALSE(r.tallied);
  EXPECT_EQ(SCREEN_MAP, r.module);
  EXPECT_EQ(LEVEL_BACK, r.message);
  EXPECT_EQ(1, r.lives);
  EXPECT_EQ(250u, r.carry) << "no tally";
  EXPECT_EQ(0u, r.best);

  const Replay over = PlayLevel(level, false, 4242, 0);
  EXPECT_EQ(SCREEN_TITLE, over.module);
  EXPECT_EQ(LEVEL_RESULT, over.message);
  EXPECT_GT(over.frames, r.frames) << "the banner fell through and came again as game over";
}

}  // namespace
