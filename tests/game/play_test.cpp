// One step of level play: the time stop and its carried remainder, time
// warnings, the level clock and time up, the banner, goals and waves, bonus
// cards, the instant games, the player's timers, respawn and game over, the
// scroll, touch control, key repeat, the behaviour pass's results and the
// score bookkeeping.
#include <gtest/gtest.h>

#include "tests/game/play_rig.h"

namespace {

// A type whose clock follows real time, and one that counts its calls.
enum : uint16_t { REALTIME = 170, PLAIN = 171, AGAIN = 172, ALL = 174 };

// One record shared by every script below, kept in a function-local static so plain function
// pointers can reach it. It outlives each Play, so the Play constructor empties it, and tests
// empty it again after any step whose calls they don't want counted.
std::vector<std::pair<uint8_t, uint32_t>>& Calls() {
  static std::vector<std::pair<uint8_t, uint32_t>> calls;
  return calls;
}
// Records the message with the elapsed ms for an EMSG_FRAME call, otherwise with the call's param.
// It returns 0, so the pass asks nothing more of it.
uint32_t Note(void*, int32_t*, uint32_t elapsed, uint8_t message, uint32_t param) {
  Calls().push_back({message, message == EMSG_FRAME ? elapsed : param});
  return 0;
}
// Notes the call like Note, but answers a frame call with EMSG_RESULT_AGAIN. The pass test shows
// the result: the same entity gets a second call carrying EMSG_AGAIN in the same step.
uint32_t AskAgain(void* e, int32_t* k, uint32_t elapsed, uint8_t message, uint32_t param) {
  Note(e, k, elapsed, message, param);
  return message == EMSG_FRAME ? uint32_t{EMSG_RESULT_AGAIN} : 0u;
}
// Answers a frame call with EMSG_RESULT_ALL. The pass test shows the result: every entity with a
// behaviour, the asker included, gets an EMSG_ALL call whose param is the asker's type.
uint32_t AskAll(void* e, int32_t* k, uint32_t elapsed, uint8_t message, uint32_t param) {
  Note(e, k, elapsed, message, param);
  return message == EMSG_FRAME ? uint32_t{EMSG_RESULT_ALL} : 0u;
}

// Puts the three recording scripts at table entries 60 to 62 and points the four test types at
// them. Only REALTIME carries ENTITY_REALTIME, so only it should see the full elapsed ms while a
// time stop runs.
struct Play : PlayRig {
  Play() {
    data->entityScripts[60] = Note;
    data->entityScripts[61] = AskAgain;
    data->entityScripts[62] = AskAll;
    Type(REALTIME).flags = ENTITY_REALTIME;
    Type(REALTIME).script = 60;
    Type(PLAIN).script = 60;
    Type(AGAIN).script = 61;
    Type(ALL).script = 62;
    Calls().clear();
  }
};

// --- Time ---------------------------------------------------------------------

TEST(PlayTime, GameMillisecondsThroughTheTimeStop) {
  // Each case pairs a time stop left with the real ms of one step and the game ms an ordinary
  // entity should get. For example, 0 gives the full 7, values from 2000 to 6000 stand the game
  // still, and 1000 or 7000 give half of 10, that is 5.
  struct Case {
    uint32_t timeStop, elapsed, game;
  } cases[] = {{0, 7, 7}, {4000, 7, 0}, {2000, 10, 0}, {5999, 10, 0}, {1000, 10, 5}, {7000, 10, 5}, {6000, 32, 0}};
  for (const Case& c : cases) {
    Play p;
    p.Make(PLAIN, 50, 50);
    p.Make(REALTIME, 80, 50);
    p.Step(0);  // past the creation frame
    Calls().clear();
    p.player.timeStop = c.timeStop;
    // The carried fraction is cleared, so a remainder left from the creation step cannot add a
    // game ms to the count.
    p.player.timeFactor = 0;
    p.Step(c.elapsed);
    // Both entities are called exactly once, in slot order: PLAIN first and REALTIME second.
    ASSERT_EQ(2u, Calls().size());
    EXPECT_EQ(c.game, Calls()[0].second) << c.timeStop << ": an ordinary entity's ms";
    EXPECT_EQ(c.elapsed, Calls()[1].second) << c.timeStop << ": a real-time entity's ms";
    EXPECT_EQ(c.game, p[0].aniClock) << "its clock";
    EXPECT_EQ(c.elapsed, p[1].aniClock);
    // The stop runs down by real ms and stops at zero. For example, 4000 after 7 ms is 3993, and
    // 1000 after 10 ms is 990.
    EXPECT_EQ(c.timeStop > c.elapsed ? c.timeStop - c.elapsed : 0, p.player.timeStop);
  }
}

// In the slow band a 1 ms step is worth half a game ms. The first step passes 0 and keeps the 500
// thousandths; the second step adds 500 more and passes 1.
TEST(PlayTime, TheTimeFactorCarriesItsRemainder) {
  Play p;
  p.Make(PLAIN, 50, 50);
  p.Step(0);
  Calls().clear();
  for (int i = 0; i < 2; ++i) {
    // Reset on each step, so both steps fall in the same half-speed band.
    p.player.timeStop = 7000;
    p.Step(1);
  }
  ASSERT_EQ(2u, Calls().size());
  EXPECT_EQ(0u, Calls()[0].second) << "500 thousandths";
  EXPECT_EQ(1u, Calls()[1].second) << "and 500 more";
}

// 500 steps of 16 ms cover the whole 8000 ms stop. playClock measures game time, and `still` adds
// up the real ms of the steps in which the clock did not move. The expected values come to about
// 2000 game ms over the two half-speed ramps and about 4000 ms standing.
TEST(PlayTime, AFullTimeStopSlowsStandsAndSpeedsUp) {
  Play p;
  p.player.timeStop = 8000;
  uint32_t game = 0, still = 0;
  for (int i = 0; i < 500; ++i) {  // 8 s in steps of 16 ms
    const uint32_t before = p.level->playClock;
    p.Step(16);
    game += p.level->playClock - before;
    still += p.level->playClock == before ? 16 : 0;
  }
  EXPECT_EQ(0u, p.player.timeStop);
  EXPECT_NEAR(2000, game, 40) << "half speed on average over the two ramps";
  EXPECT_NEAR(4000, still, 200);
}

TEST(PlayTime, WarningBeeps) {
  Play p;
  p.WithSound();
  // The clock loses 2 per game ms, so the 4 ms step brings it to 16000. The warning has already
  // looked at the 16008 it saw before the step was subtracted.
  p.player.timeLeft = 16008;
  p.Step(4);  // 16008 left when the warning looks: none yet
  EXPECT_TRUE(p.played.empty());
  p.Step(1);  // 16000: the first at once
  EXPECT_TRUE(p.Played(SFX_WARNING));
  std::vector<uint32_t> beeps;  // (time left at each beep)
  std::vector<uint32_t> ids;
  // For each effect a step started, notes the time left just after that step and the effect's id,
  // until the time runs out.
  for (int i = 0; i < 1000 && p.player.timeLeft > 0; ++i) {
    p.Step(10);
    for (uint32_t id : p.played) {
      beeps.push_back(p.player.timeLeft);
      ids.push_back(id);
    }
  }
  ASSERT_GT(beeps.size(), 20u);
  // The ids alternate between the two warning effects, starting with SFX_WARNING + 1 after the
  // first beep.
  EXPECT_EQ(SFX_WARNING + 1, ids[0]) << "14, 15, 14, ...";
  EXPECT_EQ(SFX_WARNING, ids[1]);
  // Game time between beeps: 500 ms (1000 ms of the clock, which runs at
  // twice game speed) from 7500 up, 250 below.
  EXPECT_NEAR(15000, beeps[0], 20);
  for (size_t i = 1; i < beeps.size(); ++i) {
    // The gap that straddles the 7500 threshold mixes the two rates, so it is not checked.
    if (beeps[i - 1] >= 7500 + 20 && beeps[i] < 7500) continue;  // the change itself
    const uint32_t gap = beeps[i - 1] - beeps[i];
    // Gaps are measured in clock ms: 1000 above 7500, 500 below, which is half as much game time.
    EXPECT_EQ(beeps[i] < 7500 ? 500u : 1000u, gap) << beeps[i];
  }
}

// The clock runs at 2 per ms, so 60000 lasts 1500 steps of 20 ms, which is 30000 ms. With no life
// left the banner starts in phase 0 rather than phase 2.
TEST(PlayTime, A60SecondLevelRunsOutAfter30Seconds) {
  Play p;
  p.player.timeLeft = 60000;
  p.player.lives = 0;
  uint32_t ms = 0;
  while (p.level->playState == PLAY_RUNNING && ms < 100000) {
    p.Step(20);
    ms += 20;
  }
  EXPECT_EQ(30000u, ms);
  EXPECT_EQ(PLAY_TIMEUP, p.level->playState);
  EXPECT_EQ(0u, p.level->bannerPhase) << "no life left: the banner bounces from the start";
}

// With CFG_CHEAT_ON set, 1600 ms of play leave all 500 ms of time and the level still running.
TEST(PlayTime, TheTimeCheatStopsTheClock) {
  Play p;
  p.config[CFG_CHEAT_ON] = 1;
  p.player.timeLeft = 500;
  for (int i = 0; i < 100; ++i) p.Step(16);
  EXPECT_EQ(500u, p.player.timeLeft);
  EXPECT_EQ(PLAY_RUNNING, p.level->playState);
}

// The cases check who pays a life at time up. The adventure and instant games 'C' and 'D' take one
// and start the banner in phase 2. Games '@' and 'B' keep the lives and start in phase 0, as does
// any game with no life left. In every case the hero is hurt, the hurt sound plays, and a pending
// heroLost is cleared.
TEST(PlayTime, TimeUpTakesALifeInTheAdventureAndTheMarathons) {
  struct Case {
    uint8_t gameType, letter, lives;
    uint32_t phase;
    uint8_t livesAfter;
  } cases[] = {{GAME_ADVENTURE, 0, 2, 2, 1},   {GAME_INSTANT, 'C', 2, 2, 1}, {GAME_INSTANT, 'D', 1, 2, 0},
               {GAME_INSTANT, '@', 2, 0, 2},   {GAME_INSTANT, 'B', 2, 0, 2}, {GAME_ADVENTURE, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    Play p;
    p.WithSound();
    p.Tiles(FLOOR, 0, 12, 20);
    const uint16_t hero = p.PutHero(100, 192);
    p.player.gameType = c.gameType;
    p.player.letter = c.letter;
    p.player.lives = c.lives;
    // A loss pending from before the step is expected to be cleared by time up rather than turned
    // into a respawn.
    p.player.heroLost = 1;
    p.player.timeLeft = 10;
    p.Step(16);
    EXPECT_EQ(PLAY_TIMEUP, p.level->playState);
    EXPECT_EQ(c.phase, p.level->bannerPhase) << c.letter;
    EXPECT_EQ(c.livesAfter, p.player.lives) << c.letter;
    EXPECT_EQ(0, p.player.heroLost);
    EXPECT_EQ(HERO_HURT, p[hero].param) << "the hero falls off";
    EXPECT_TRUE(p.Played(SFX_HURT));
  }
}

// --- The banner -------------------------------------------------------------------

TEST(PlayBanner, TimeUpBouncesAndSettlesOrGivesWayToGameOver) {
  // Each case starts time up with a given number of lives. It follows the banner until its state
  // reaches the settled value and counts how far its phase climbs while it is still the time-up
  // banner.
  struct Case {
    uint8_t lives;
    uint8_t settled;
    uint32_t bounces;  // while the banner is the time-up one (at least, with a life lost)
  } cases[] = {
      {2, PLAY_TIMEUP_SETTLED, 8},   // a life lost: phases 2 to 9, then the level goes on
      {0, PLAY_GAMEOVER_SETTLED, 1},  // no life: one bounce, it falls through, game over comes
  };
  for (const Case& c : cases) {
    Play p;
    p.player.lives = c.lives;
    p.player.timeLeft = 1;
    p.Step(16);
    ASSERT_EQ(PLAY_TIMEUP, p.level->playState);
    uint32_t bounces = 0;
    int32_t lowest = -100000;
    // Capped at 3000 steps (48 s) so a banner that never settles cannot hang the test.
    for (int i = 0; i < 3000 && p.level->playState != c.settled; ++i) {
      const uint32_t phase = p.level->bannerPhase;
      const uint8_t state = p.level->playState;
      p.Step(16);
      // Phase 1 is the fall-through phase (see the next test), so climbs out of it are not counted
      // as bounces.
      if (state == PLAY_TIMEUP && phase != 1 && p.level->bannerPhase > phase) bounces += p.level->bannerPhase - phase;
      // Larger y is further down the screen, so this keeps the lowest point the banner reaches
      // outside phase 1, in 1/256 pixel units.
      if (p.level->bannerPhase != 1 && p.level->bannerY > lowest) lowest = p.level->bannerY;
    }
    EXPECT_EQ(c.settled, p.level->playState) << int(c.lives);
    EXPECT_EQ(kBannerRestY, p.level->bannerY);
    // Once its speed dies away at rest every ms counts as one more bounce,
    // so the count past the last visible one runs up to the limit at once.
    if (c.lives == 0) {
      EXPECT_EQ(c.bounces, bounces);
    } else {
      EXPECT_GE(bounces, c.bounces);
    }
    // The deepest dip stays within 8 pixels (8 × 256 units) of the rest line.
    EXPECT_LT(lowest, kBannerRestY + 8 * 256) << "bounces where it rests";
    // Once settled, the phase becomes a ms counter: 16 after one 16 ms step, then 16 + 10 = 26.
    EXPECT_EQ(16u, p.level->bannerPhase) << "ms since it settled";
    p.Step(10);
    EXPECT_EQ(26u, p.level->bannerPhase);
  }
}

// A time-up banner forced into phase 1 drops until it leaves that phase. It then returns as the
// game-over banner in phase 2, starting above the screen with a negative y.
TEST(PlayBanner, InPhase1ItFallsThroughAndComesBackAsGameOver) {
  Play p;
  p.level->playState = PLAY_TIMEUP;
  p.level->bannerPhase = 1;
  p.level->bannerY = kBannerStartY;
  for (int i = 0; i < 200 && p.level->bannerPhase == 1; ++i) p.Step(16);
  EXPECT_EQ(PLAY_GAMEOVER, p.level->playState);
  EXPECT_EQ(2u, p.level->bannerPhase);
  EXPECT_LT(p.level->bannerY, 0);
}

// --- Goals ----------------------------------------------------------------------

TEST(PlayGoals, ByKind) {
  {  // clear the bouncers: done once none is left
    // Clearing bouncers: one live bouncer is counted both on the level and on the player and keeps
    // the level running. Once it is destroyed, the next step completes the level and sets
    // levelDone.
    Play p;
    p.level->header.goalKind = GOAL_BOUNCERS;
    const uint16_t b = p.Make(146, 100, 50, 1);  // the heavy one counts too
    p.Step(16);
    EXPECT_EQ(1u, p.level->bouncers);
    EXPECT_EQ(1, p.player.bouncerCount);
    EXPECT_EQ(PLAY_RUNNING, p.level->playState);
    p[b].Destroy();
    p.Step(16);
    EXPECT_EQ(PLAY_COMPLETE, p.level->playState);
    EXPECT_EQ(1u, p.player.levelDone);
  }
  {  // then collect: hidden goal items show, and the count decides
    // The two goal items start hidden with negative params. One step turns -3 into 2 and -1 into 4
    // and switches the goal to plain collecting, which completes only when collected reaches
    // goalCount.
    Play p;
    p.level->header.goalKind = GOAL_BOUNCERS_COLLECT;
    p.level->header.goalCount = 2;
    const uint16_t a = p.Make(52, 50, 50, 0), b = p.Make(52, 80, 50, 0);
    p[a].param = -3;
    p[b].param = -1;
    p.Step(16);
    EXPECT_EQ(2, p[a].param);
    EXPECT_EQ(4, p[b].param);
    EXPECT_EQ(GOAL_COLLECT, p.level->header.goalKind);
    p.player.collected = 1;
    p.Step(16);
    EXPECT_EQ(PLAY_RUNNING, p.level->playState);
    p.player.collected = 2;
    p.Step(16);
    EXPECT_EQ(PLAY_COMPLETE, p.level->playState);
  }
  {  // the head creature beaten
    // A beaten boss completes the level even though no goal kind was set.
    Play p;
    p.player.bossDefeated = 1;
    p.Step(16);
    EXPECT_EQ(PLAY_COMPLETE, p.level->playState);
  }
}

// Wave 3 makes three spawners, and still-waiting spawners count as bouncers. After one is
// destroyed, two are still counted, so the level cannot complete until the other two are gone as
// well.
TEST(PlayGoals, AWaveStillComingKeepsTheLevelRunning) {
  Play p;
  p.Type(1).script = 0;  // the spawners wait
  p.level->header.goalKind = GOAL_WAVES;
  p.player.cells[0] = 3;  // three bouncers, the last two delayed
  p.Step(16);
  ASSERT_EQ(GOAL_BOUNCERS, p.level->header.goalKind);
  const std::vector<uint16_t> spawners = p.Holding(1);
  ASSERT_EQ(3u, spawners.size());
  p[spawners[0]].Destroy();  // the first one popped at once
  p.Step(16);
  EXPECT_EQ(2u, p.level->bouncers);
  EXPECT_EQ(PLAY_RUNNING, p.level->playState) << "two bouncers of the wave are still to come";
  p[spawners[1]].Destroy();
  p[spawners[2]].Destroy();
  p.Step(16);
  EXPECT_EQ(PLAY_COMPLETE, p.level->playState);
}

// The platform's script is first set to Note so that a non-null pointer can be seen. Switching the
// goal to clearing bouncers while none exist completes the level, and that detaches the carrier's
// behaviour.
TEST(PlayGoals, CompletionStopsPlatformsAndSwitches) {
  Play p;
  p.Tiles(FLOOR, 0, 12, 20);
  p.PutHero(100, 192);
  p.Type(kCarrierType).script = 54;
  p.data->entityScripts[54] = Note;
  const uint16_t platform = p.Make(kCarrierType, 200, 100);
  p.Step(16);
  EXPECT_NE(nullptr, p[platform].script);
  p.level->header.goalKind = GOAL_BOUNCERS;
  p.Step(16);
  EXPECT_EQ(nullptr, p[platform].script);
}

// cells[0] and cells[1] pick the wave. The list records what each spawner turns into, in slot
// order, together with the goal the wave leaves behind. For example, 1/2 makes nothing and leaves
// a collect goal, and 4/0 makes nothing and leaves no goal.
TEST(PlayGoals, Waves) {
  struct Case {
    uint8_t first, second;
    std::vector<uint16_t> types;  // what the spawners bring, in order
    uint8_t goalAfter;
  } cases[] = {
      {1, 0, {130, 130, 130, 130, 130, 130, 130, 130}, GOAL_BOUNCERS},
      {1, 2, {}, GOAL_BOUNCERS_COLLECT},
      {2, 3, {133, 133}, GOAL_BOUNCERS},
      {2, 1, {132, 132, 148, 148, 148, 148}, GOAL_BOUNCERS},
      {3, 0, {125, 125, 125}, GOAL_BOUNCERS},
      {4, 0, {}, GOAL_NONE},
  };
  for (const Case& c : cases) {
    Play p;
    p.Type(1).script = 0;  // the spawners wait: only what they bring is looked at
    p.level->header.goalKind = GOAL_WAVES;
    p.player.cells[0] = c.first;
    p.player.cells[1] = c.second;
    p.Step(16);
    std::vector<uint16_t> brought;
    // A spawner's transformType is the type it becomes when it pops.
    for (uint16_t s : p.Holding(1)) brought.push_back(p[s].transformType);
    EXPECT_EQ(c.types, brought) << int(c.first) << "/" << int(c.second);
    EXPECT_EQ(c.goalAfter, p.level->header.goalKind);
  }
  {  // from the right, even params moving left, and the delays
    Play p;
    p.Type(1).script = 0;
    p.level->header.goalKind = GOAL_WAVES;
    p.player.cells[0] = 3;
    p.Step(16);
    const std::vector<uint16_t> s = p.Holding(1);
    ASSERT_EQ(3u, s.size());
    EXPECT_EQ(-16, p[s[0]].CentreX()) << "from the left: half its width outside";
    EXPECT_EQ(320 + 16, p[s[1]].CentreX()) << "from the right";
    EXPECT_EQ(1u, p[s[0]].param2);
    EXPECT_EQ(0u, p[s[1]].param2);
    EXPECT_EQ(1000u, p[s[1]].value0) << "its delay";
    EXPECT_EQ(2000u, p[s[2]].value0);
  }
  {  // the block wave: 64 spawners of blocks, then two bouncers
    // Wave 3/1 lays 64 block spawners and then two bouncer spawners, 66 in all. Spawner 17 becomes
    // block 54 centred at (40, 200), and the last one brings type 127.
    Play p;
    p.Type(1).script = 0;
    p.level->header.goalKind = GOAL_WAVES;
    p.player.cells[0] = 3;
    p.player.cells[1] = 1;
    p.Step(16);
    const std::vector<uint16_t> s = p.Holding(1);
    ASSERT_EQ(66u, s.size());
    EXPECT_EQ(54, p[s[17]].transformType);
    EXPECT_EQ(24 + 16, p[s[17]].CentreX());
    EXPECT_EQ(16 + 184, p[s[17]].CentreY());
    EXPECT_EQ(127, p[s[65]].transformType);
  }
}

// --- Bonus cards ------------------------------------------------------------------

TEST(PlayCards, HandedOutWhenTheirRuleHolds) {
  // Each case gives a card's state before the call, the game, and the time left; it then checks
  // whether a type-55 card appears and the state after. 16 marks a card as handed out. Card 0
  // needs less than 10000 ms left. Card 1 needs state 10 (9 stays as it is). Card 2 needs state 2.
  // Card 5 is marked 16 in the adventure but only appears in an instant game. Card 3 at state 5
  // does nothing.
  struct Case {
    uint8_t card, state, gameType;
    uint32_t timeLeft;
    bool made;
    uint8_t after;
  } cases[] = {
      {0, 1, GAME_INSTANT, 9999, true, 16},  {0, 1, GAME_INSTANT, 10000, false, 0}, {1, 9, GAME_INSTANT, 50000, false, 9},
      {1, 10, GAME_INSTANT, 50000, true, 16}, {2, 2, GAME_INSTANT, 50000, true, 16}, {2, 1, GAME_INSTANT, 50000, false, 1},
      {5, 1, GAME_INSTANT, 50000, true, 16},  {5, 1, GAME_ADVENTURE, 50000, false, 16}, {3, 5, GAME_INSTANT, 50000, false, 5},
  };
  for (const Case& c : cases) {
    Play p;
    p.player.gameType = c.gameType;
    p.player.letter = 'Z';  // no instant rules
    p.player.cards[c.card] = c.state;
    p.player.timeLeft = c.timeLeft;
    // Puts the view's top at pixel 40, so a card placed 8 pixels above it is centred at y 32.
    p.player.scrollY = 40 * 256;
    p.level->HandleFCards();
    EXPECT_EQ(c.after, p.player.cards[c.card]) << int(c.card) << " " << int(c.state);
    const std::vector<uint16_t> made = p.Holding(55);
    ASSERT_EQ(c.made ? 1u : 0u, made.size()) << int(c.card) << " " << int(c.state);
    if (c.made) {
      EXPECT_EQ(c.card, p[made[0]].param2) << "it unlocks its cheat";
      EXPECT_EQ(160, p[made[0]].CentreX()) << "the level's middle";
      EXPECT_EQ(40 - 8, p[made[0]].CentreY()) << "just above the view";
    }
  }
  // With every slot taken, the card cannot be made but is still marked 16, so it is not offered
  // again.
  Play full;  // no slot: lost for the game
  while (full.Make(LADDER, 5, 5) != kNoSlot) {
  }
  full.player.cards[2] = 3;
  full.level->HandleFCards();
  EXPECT_EQ(16, full.player.cards[2]);
}

// --- Instant games ----------------------------------------------------------------

TEST(PlayEndurance, Difficulty) {
  // Counter thresholds 8, 20, 40 and 75 raise the difficulty one step each, up to 4; any counter
  // from 75 upward gives 4.
  struct Case {
    uint32_t counter, d;
  } cases[] = {{0, 0}, {7, 0}, {8, 1}, {19, 1}, {20, 2}, {39, 2}, {40, 3}, {74, 3}, {75, 4}, {1000, 4}};
  for (const Case& c : cases) EXPECT_EQ(c.d, Play_EnduranceDifficulty(c.counter)) << c.counter;
}

// Endurance on a level 15 tiles wide and 20 high, the same width as the 15 cells in each row of
// the cell tests.
struct Endurance : Play {
  Endurance() {
    player.gameType = GAME_INSTANT;
    player.letter = INSTANT_ENDURANCE;
    SetLevelSize(15, 20);
  }
  // Scans every slot and keeps those whose type passes IsBouncer, whatever their state.
  std::vector<uint16_t> Bouncers() {
    std::vector<uint16_t> all;
    for (uint16_t i = 0; i < kEntitySlots; ++i)
      if (IsBouncer((*this)[i].type)) all.push_back(i);
    return all;
  }
};

// The level's bouncer count is set to the real number alive before each call. A bouncer is sent,
// and the counter moves, exactly when that number does not exceed the difficulty of the counter
// before the call. Clearing the bouncers every third round keeps the counter climbing through the
// difficulties. The types sent must stay within 125 to 133 and show more than five kinds.
TEST(PlayEndurance, SendsSmallBouncersAndFillsCells) {
  Endurance p;
  std::set<uint16_t> types;
  for (int i = 0; i < 300; ++i) {
    const uint32_t before = p.player.instantCounter;
    const uint32_t alive = static_cast<uint32_t>(p.Bouncers().size());
    p.level->bouncers = alive;
    p.level->HandleInstant(16);
    const bool sent = p.player.instantCounter != before;
    EXPECT_EQ(alive <= Play_EnduranceDifficulty(before), sent);
    for (uint16_t s : p.Bouncers()) types.insert(p[s].type);
    if (i % 3 == 0)
      for (uint16_t s : p.Bouncers()) p[s].Destroy();
    for (uint16_t s : p.Holding(54)) p[s].Destroy();  // blocks broken: cells stay marked
  }
  for (uint16_t t : types) {
    EXPECT_GE(t, 125);
    EXPECT_LE(t, 133) << "the formula's range";
  }
  EXPECT_GT(types.size(), 5u);
}

// With all cells marked, the call still sends a bouncer (counter 1) but places no block, and
// writes nothing past the cell array.
TEST(PlayEndurance, AllCellsTakenSkipsTheBlocks) {
  Endurance p;
  for (uint8_t& c : p.player.cells) c = 1;
  p.level->bouncers = 0;
  p.level->HandleInstant(16);
  EXPECT_EQ(1u, p.player.instantCounter) << "the bouncer still comes";
  EXPECT_TRUE(p.Holding(54).empty());
  for (uint32_t i = 0; i < ClassPlayer::kCells; ++i) EXPECT_EQ(1, p.player.cells[i]);
  EXPECT_EQ(0, p.player.cards[0]) << "the byte after the cells is untouched";
}

// Cells run 15 to a row, so 17 is row 1, column 2 and 59 is row 3, column 14. The expected x
// spells the columns out as (15 + 4) × 8 − 112 = 40 and (15 + 28) × 8 − 112 = 232. Rows 1 and 3
// sit at y 216 and 248. Both blocks get transformType 7, and their cells are marked.
TEST(PlayEndurance, BlocksFillFreeCellsInRows) {
  Endurance p;
  for (uint8_t& c : p.player.cells) c = 1;
  p.player.cells[17] = 0;  // row 1, column 2
  p.player.cells[59] = 0;  // row 3, column 14
  p.level->bouncers = 0;
  p.level->HandleInstant(16);
  const std::vector<uint16_t> blocks = p.Holding(54);
  ASSERT_EQ(2u, blocks.size());
  std::set<std::pair<int32_t, int32_t>> at;
  for (uint16_t s : blocks) {
    at.insert({p[s].CentreX(), p[s].CentreY()});
    EXPECT_EQ(7, p[s].transformType);
  }
  const std::set<std::pair<int32_t, int32_t>> expected = {{(15 + 4) * 8 - 112, 216}, {(15 + 28) * 8 - 112, 248}};
  EXPECT_EQ(expected, at);
  EXPECT_EQ(1, p.player.cells[17]);
  EXPECT_EQ(1, p.player.cells[59]);
}

// Widths of 1, 2 and 3 tiles give 16, 32 and 48 pixels. Only the 48-pixel level leaves room for a
// 32-pixel margin, so its drop lands between 32 and 47. The narrower ones drop at w / 2, that is 8
// or 16. The drop point is the bouncer's target x in pixels plus half its width.
TEST(PlayInstant, NarrowLevelsDropInTheMiddle) {
  for (uint8_t width : {1, 2, 3}) {
    Endurance p;
    p.SetLevelSize(width, 20);
    p.level->bouncers = 0;
    p.level->HandleInstant(16);
    const std::vector<uint16_t> b = p.Bouncers();
    ASSERT_EQ(1u, b.size()) << int(width);
    const int32_t w = width * 16;
    const int32_t x = p[b[0]].targetX / 256 + p[b[0]].width / 2;
    if (w > 32) {
      EXPECT_GE(x, 32);
      EXPECT_LE(x, 47);
    } else {
      EXPECT_EQ(w / 2, x) << "no room for the margin: the middle";
    }
  }
}

struct Skyscraper : Play {
  Skyscraper() {
    player.gameType = GAME_INSTANT;
    player.letter = INSTANT_SKYSCRAPER;
  }
};

// The first call sends one bouncer of types 137 to 139 carrying a time pick-up (param2 40) and
// sets the counter to 1. Once that bouncer is gone, later calls find the anchor and lay nine
// blocks in a 3 × 3 square around it. Each block turns into type 9 and has a param from 1 to 4.
TEST(PlaySkyscraper, ABouncerThenNineBlocksRoundAnAnchor) {
  Skyscraper p;
  const uint16_t anchor = p.Make(10, 100, 100);
  p.level->bouncers = 0;
  p.level->HandleInstant(16);
  EXPECT_EQ(1u, p.player.instantCounter);
  std::vector<uint16_t> sent;
  for (uint16_t t = 137; t <= 139; ++t)
    for (uint16_t s : p.Holding(t)) sent.push_back(s);
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(PICKUP_TIME, p[sent[0]].transformType);
  EXPECT_EQ(40u, p[sent[0]].param2);
  p[sent[0]].Destroy();
  // Eight tries at most find the one anchor among "the n-th of eight".
  for (int i = 0; i < 100 && p.player.instantCounter == 1; ++i) p.level->HandleInstant(16);
  EXPECT_EQ(2u, p.player.instantCounter);
  const std::vector<uint16_t> blocks = p.Holding(54);
  ASSERT_EQ(9u, blocks.size());
  for (uint16_t s : blocks) {
    const int32_t dx = p[s].CentreX() - p[anchor].CentreX(), dy = p[s].CentreY() - p[anchor].CentreY();
    EXPECT_TRUE(dx == -16 || dx == 0 || dx == 16);
    EXPECT_TRUE(dy == -16 || dy == 0 || dy == 16);
    EXPECT_EQ(9, p[s].transformType);
    EXPECT_GE(p[s].param, 1);
    EXPECT_LE(p[s].param, 4);
  }
  // Each broken block counts one; at 11 the next bouncer comes.
  for (uint16_t s : blocks) p[s].TransForm();
  EXPECT_EQ(11u, p.player.instantCounter);
  p.level->HandleInstant(16);
  EXPECT_EQ(1u, p.player.instantCounter);
}

// With no anchor on the level, twenty calls neither lay blocks nor move the counter.
TEST(PlaySkyscraper, WithoutAnAnchorItWaitsInsteadOfCounting) {
  Skyscraper p;
  p.player.instantCounter = 1;
  for (int i = 0; i < 20; ++i) p.level->HandleInstant(16);
  EXPECT_EQ(1u, p.player.instantCounter) << "no blocks, no count";
  EXPECT_TRUE(p.Holding(54).empty());
}

// Only four slots are freed, so four of the nine blocks are made. The five that could not be made
// count as broken at once: 2 + 5 = 7. Breaking the four real blocks then needs slots for whatever
// they turn into, and brings the counter to 11.
TEST(PlaySkyscraper, BlocksWithoutSlotsCountAsBroken) {
  Skyscraper p;
  p.Make(10, 100, 100);
  p.player.instantCounter = 1;
  while (p.Make(LADDER, 5, 5) != kNoSlot) {
  }
  for (uint16_t s = 240; s < 244; ++s) p[s].Destroy();  // room for four blocks
  for (int i = 0; i < 100 && p.player.instantCounter == 1; ++i) p.level->HandleInstant(16);
  EXPECT_EQ(4u, p.Holding(54).size());
  EXPECT_EQ(7u, p.player.instantCounter);
  for (uint16_t s = 10; s < 14; ++s) p[s].Destroy();  // room for the counters
  for (uint16_t s : p.Holding(54)) p[s].TransForm();
  EXPECT_EQ(11u, p.player.instantCounter) << "the next bouncer can come";
}

// Calls of 16 ms, for as long as ms in each case, count the falling stars (type 51). A higher
// counter brings more of them: 4 at 0, 8 at 250 even in the shorter 1920 ms. Every star turns into
// type 9.
TEST(PlayGoldMine, StarsFallFasterAsTheCounterGrows) {
  struct Case {
    uint32_t counter, ms, stars;
  } cases[] = {{0, 2048, 4}, {30, 2048, 5}, {150, 2048, 7}, {250, 1920, 8}};
  for (const Case& c : cases) {
    Play p;
    p.player.gameType = GAME_INSTANT;
    p.player.letter = INSTANT_GOLDMINE;
    p.player.instantCounter = c.counter;
    p.player.timeLeft = 90000;
    for (uint32_t t = 0; t < c.ms; t += 16) p.level->HandleInstant(16);
    EXPECT_EQ(c.stars, p.Holding(51).size()) << c.counter;
    for (uint16_t s : p.Holding(51)) EXPECT_EQ(9, p[s].transformType);
  }
}

// Events fire when the time left drops below a mark and set their cell to 2. Below 50000, cell 1
// fires and makes one extra-time item. Below 10000, with cell 6 set to 1, cells 2, 4 and 6 fire,
// making one type-63 and two type-52 items. A repeat call makes nothing new.
TEST(PlayGoldMine, TimedEvents) {
  Play p;
  p.player.gameType = GAME_INSTANT;
  p.player.letter = INSTANT_GOLDMINE;
  p.player.timeLeft = 50000;
  p.level->HandleInstant(0);
  EXPECT_EQ(0, p.player.cells[1]);
  p.player.timeLeft = 49999;
  p.level->HandleInstant(0);
  EXPECT_EQ(2, p.player.cells[1]);
  EXPECT_EQ(1u, p.Holding(62).size()) << "extra time at (208, -4)";
  p.player.timeLeft = 9999;
  p.player.cells[6] = 1;  // the counter's chance
  p.level->HandleInstant(0);
  EXPECT_EQ(2, p.player.cells[2]);
  EXPECT_EQ(2, p.player.cells[4]);
  EXPECT_EQ(2, p.player.cells[6]);
  EXPECT_EQ(1u, p.Holding(63).size());
  EXPECT_EQ(2u, p.Holding(52).size());
  p.level->HandleInstant(0);
  EXPECT_EQ(1u, p.Holding(63).size()) << "each event once";
}

// Only the counter is read, so one Play serves every case. Non-zero stages 1 to 5 fall on counters
// 1, 4, 8, 13 and 19, gaps of 3, 4, 5 and 6. The counter after each of these gives 0 again, and 42
// is also 0.
TEST(PlayMarathon, StageWithinItsLocation) {
  struct Case {
    uint32_t counter, stage;
  } cases[] = {{0, 0}, {1, 1}, {2, 0}, {4, 2}, {5, 0}, {8, 3}, {9, 0}, {13, 4}, {14, 0}, {19, 5}, {20, 0}, {42, 0}};
  Play p;
  for (const Case& c : cases) {
    p.player.instantCounter = c.counter;
    EXPECT_EQ(c.stage, p.level->GetMarathonLvl()) << c.counter;
  }
}

// --- The player's timers, respawn and game over -----------------------------------------

TEST(PlayPlayer, TimersCountDownInRealTime) {
  // The timers lose the full 16 real ms even during a time stop: 20 becomes 4, 100 becomes 84, and
  // 10 stops at 0. A timer of exactly 16 reaches 0 but keeps its power-up for one more step. After
  // the second step both power-ups are gone.
  Play p;
  p.player.timeStop = 4000;  // standing still: the timers run all the same
  p.player.powerTimers[0] = 20;
  p.player.powerUps[0] = 3;
  p.player.powerTimers[1] = 16;
  p.player.powerUps[1] = 2;
  p.player.protectTimer = 10;
  p.player.noFireTimer = 100;
  p.Step(16);
  EXPECT_EQ(4u, p.player.powerTimers[0]);
  EXPECT_EQ(3, p.player.powerUps[0]);
  EXPECT_EQ(0u, p.player.powerTimers[1]);
  EXPECT_EQ(2, p.player.powerUps[1]) << "run out only once the step exceeds it";
  EXPECT_EQ(0u, p.player.protectTimer);
  EXPECT_EQ(84u, p.player.noFireTimer);
  p.Step(16);
  EXPECT_EQ(0, p.player.powerUps[0] + p.player.powerUps[1]);
}

// The restart record gives the hero's spawn. With one life, a lost hero is remade there, costs the
// life, and clears heroLost. A second loss with no lives starts game over with the banner in phase
// 2, clears the loss, and makes no new hero.
TEST(PlayPlayer, RespawnAndGameOver) {
  Play p;
  p.level->restart.x = 100;
  p.level->restart.y = 172;
  p.level->restart.type = kHeroType;
  p.level->restart.param = 32;
  p.level->restart.tilesX = p.level->restart.tilesY = 1;
  p.player.lives = 1;
  p.player.heroLost = 1;
  p.Step(16);
  EXPECT_EQ(1u, p.Holding(kHeroType).size());
  EXPECT_EQ(0, p.player.lives);
  EXPECT_EQ(0, p.player.heroLost);
  p.player.heroLost = 1;
  p.Step(16);
  EXPECT_EQ(PLAY_GAMEOVER, p.level->playState);
  EXPECT_EQ(2u, p.level->bannerPhase);
  EXPECT_EQ(0, p.player.heroLost);
  EXPECT_EQ(1u, p.Holding(kHeroType).size());
}

// --- Scroll ---------------------------------------------------------------------

TEST(PlayScroll, StepTowardTheTarget) {
  // The step per ms is 4 × (distance / 512), at least 4 and at most 240, and never passes the
  // target. For example, 100 away gives 4 × 16 = 64; 15360 away gives 120 × 10 = 1200; 51200 away
  // is capped at 240 × 16 = 3840; 5000 away gives 9 × 4 × 16 = 576; and 60 away is reached
  // outright.
  struct Case {
    int32_t from, to;
    uint32_t elapsed;
    int32_t result;
  } cases[] = {{0, 0, 16, 0},          {0, 100, 16, 64},       {0, 60, 16, 60},      {0, 512 * 30, 10, 1200},
               {0, 512 * 100, 16, 3840}, {5000, 0, 16, 5000 - 9 * 64}, {-100, -90, 1, -96}};
  for (const Case& c : cases)
    EXPECT_EQ(c.result, Play_ScrollStep(c.from, c.to, c.elapsed)) << c.from << " -> " << c.to;
}

// The target view puts the hero's centre at (160, 120) and is kept within the level. For example,
// a 40 × 30 level is 640 × 480 pixels, so the view stops at (320, 240). A level smaller than the
// 320 × 240 screen is centred instead: (240 − 320) / 2 = −40 and (160 − 240) / 2 = −80. The first
// step jumps straight to the target.
TEST(PlayScroll, FollowsTheHeroWithinTheLevel) {
  struct Case {
    uint8_t width, height;
    int32_t heroX, heroY;  // centre, pixels
    int32_t viewX, viewY;  // pixels
  } cases[] = {
      {40, 30, 300, 200, 300 - 160, 200 - 120}, {40, 30, 40, 40, 0, 0}, {40, 30, 630, 470, 320, 240},
      {15, 20, 100, 100, -40, 0},                // narrower than the screen: centred
      {20, 10, 100, 100, 0, -80},                // lower than the screen
  };
  for (const Case& c : cases) {
    Play p;
    p.SetLevelSize(c.width, c.height);
    p.Make(kHeroType, c.heroX, c.heroY, HERO_CHEER);  // stands still
    p.Step(16);
    EXPECT_EQ(c.viewX * 256, p.player.scrollX) << int(c.width) << " " << c.heroX;
    EXPECT_EQ(c.viewY * 256, p.player.scrollY) << int(c.height) << " " << c.heroY;
    p.Step(16);
    EXPECT_EQ(c.viewX * 256, p.player.scrollX) << "it stays";
  }
  // The hero centred at 170 puts the view at 10. Moving the hero 200 pixels is far enough to hit
  // the 240-units-a-ms cap, so the second step moves the view by 240 × 16.
  Play p;  // after the first step the view moves toward the target
  p.SetLevelSize(60, 15);
  const uint16_t hero = p.Make(kHeroType, 170, 100, HERO_CHEER);
  p.Step(16);
  EXPECT_EQ(10 * 256, p.player.scrollX);
  p[hero].x = p[hero].newX = p[hero].x + 200 * 256;
  p.Step(16);
  EXPECT_EQ(10 * 256 + 60 * 16 * 4, p.player.scrollX) << "at most 60 x 4 units a ms";
}

// --- Touch control and keys ---------------------------------------------------------

TEST(PlayTouch, TheHeroFollowsTheTouch) {
  // Each touch point is compared with the hero's place on screen. Right or left of it presses that
  // direction, below presses down, and above presses up and jump. A touch close to the hero fires.
  // Touches on the weapon icon's corner or below the screen press nothing. touchState is 2 only
  // when a key was set.
  struct Case {
    int32_t x, y;
    std::vector<uint32_t> keys;  // combined keys set
  } cases[] = {
      {200, 120, {GK_C_RIGHT}},                     {20, 120, {GK_C_LEFT}},
      {100, 200, {GK_C_DOWN}},                      {100, 40, {GK_C_UP, GK_C_JUMP}},
      {105, 126, {GK_C_FIRE}},                      {300, 40, {GK_C_UP, GK_C_RIGHT, GK_C_JUMP}},
      {300, 10, {}},  /* the weapon icon's corner */ {100, 250, {}},
  };
  for (const Case& c : cases) {
    Play p;
    p.Make(kHeroType, 100, 120, HERO_CHEER);  // screen centre (100, 120) with the view at 0
    p.player.scrollX = p.player.scrollY = 0;
    p.level->heroSlot = 0;
    p.keys[GK_STYLUS] = 1;
    p.keys[GK_STYLUSX] = c.x;
    p.keys[GK_STYLUSY] = c.y;
    p.level->HandleStylus(p.keys);
    std::vector<uint32_t> set;
    for (uint32_t k = GK_C_UP; k <= GK_C_WEAPON; ++k)
      if (p.keys[k] != 0) set.push_back(k);
    EXPECT_EQ(c.keys, set) << c.x << "," << c.y;
    EXPECT_EQ(c.keys.empty() ? 0 : 2, p.player.touchState) << "dragging while held";
    EXPECT_EQ(c.x, p.player.touchX);
  }
}

// The icon covers x below 320 − w and y below 32. A tap at 320 − 2w, 31 selects weapon 1. Taps
// just right of the icon or just below it change nothing more.
TEST(PlayTouch, TheWeaponIconSwitchesWeapons) {
  Play p;
  const int32_t w = p.Type(239).width;
  p.keys[GK_STYLUS] = 1;
  p.keys[GK_STYLUSX] = 320 - 2 * w;
  p.keys[GK_STYLUSY] = 31;
  p.Step(16);
  EXPECT_EQ(1, p.player.weapon);
  p.keys[GK_STYLUSX] = 320 - w;
  p.Step(16);
  EXPECT_EQ(1, p.player.weapon) << "right of the icon";
  p.keys[GK_STYLUSX] = 320 - w - 1;
  p.keys[GK_STYLUSY] = 32;
  p.Step(16);
  EXPECT_EQ(1, p.player.weapon) << "below it";
}

// One 20 ms pass of the level's repeat rewrites the held combined keys' counters to the values
// checked. Index 0 is not held and stays 0, and the pause key (index 7) keeps its value of 1.
TEST(PlayKeys, RepeatOfTheCombinedKeys) {
  Play p;
  int32_t seen[8];
  p.keys[GK_C_LEFT] = 1;
  p.keys[GK_C_JUMP] = 2;
  p.keys[GK_C_FIRE] = 300;
  p.keys[GK_C_WEAPON] = 5;
  p.keys[GK_C_PAUSE] = 1;
  p.level->CheckInputRates(p.keys, 20);
  for (uint32_t k = 0; k < 8; ++k) seen[k] = p.keys[GK_C_UP + k];
  EXPECT_EQ(350, seen[2]);
  EXPECT_EQ(110, seen[4]);
  EXPECT_EQ(280, seen[5]);
  EXPECT_EQ(2, seen[6]);
  EXPECT_EQ(1, seen[7]) << "pause is not repeated here";
  EXPECT_EQ(0, seen[0]);
}

// Wheel input lasts for a single step only.
TEST(PlayKeys, TheWheelIsClearedEveryStep) {
  Play p;
  p.keys[GK_WHEEL] = 3;
  p.Step(16);
  EXPECT_EQ(0, p.keys[GK_WHEEL]);
}

// --- The behaviour pass ---------------------------------------------------------------

TEST(PlayPass, ResultsAskForMoreCalls) {
  {
    // One frame call and, because of the AGAIN result, one more call with EMSG_AGAIN in the same
    // step.
    Play p;
    p.Make(AGAIN, 50, 50);
    p.Step(16);
    ASSERT_EQ(2u, Calls().size());
    EXPECT_EQ(EMSG_AGAIN, Calls()[1].first);
  }
  {
    // ALL's frame call, then an EMSG_ALL call to ALL and to PLAIN with ALL's type as the param,
    // then PLAIN's own frame call. The floor has no script and is never called.
    Play p;
    p.Make(ALL, 50, 50);
    p.Make(PLAIN, 80, 50);
    p.Make(FLOOR, 80, 150);  // no behaviour: not counted
    p.Step(16);
    std::vector<std::pair<uint8_t, uint32_t>> expected = {
        {EMSG_FRAME, 16}, {EMSG_ALL, ALL}, {EMSG_ALL, ALL}, {EMSG_FRAME, 16}};
    EXPECT_EQ(expected, Calls());
  }
}

// --- Score ---------------------------------------------------------------------

TEST(PlayScore, CheatersScoreNothingAndInstantBestsGrow) {
  {
    // A cheater's score and carried score are zeroed, and the instant best for 'B' is left at 0.
    Play p;
    p.player.cheater = 1;
    p.player.gameType = GAME_INSTANT;
    p.player.letter = 'B';
    GameCfg_Set32(p.config, CFG_INSTANT_BEST + 8, 0);
    p.Make(APPLE, 50, 50);
    p.player.score = 900;
    p.Step(16);
    EXPECT_EQ(0u, p.player.score);
    EXPECT_EQ(0u, p.player.carryScore);
    EXPECT_EQ(0u, GameCfg_Get32(p.config, CFG_INSTANT_BEST + 8));
  }
  {
    // Bests are kept 4 bytes apart ('A' at +4, 'B' at +8) and are only raised: 999 leaves 1000,
    // while 1500 replaces it. A letter with no game writes none of the first five bests.
    Play p;
    p.player.gameType = GAME_INSTANT;
    p.player.letter = 'A';
    GameCfg_Set32(p.config, CFG_INSTANT_BEST + 4, 1000);
    p.player.score = 999;
    p.Step(16);
    EXPECT_EQ(1000u, GameCfg_Get32(p.config, CFG_INSTANT_BEST + 4));
    p.player.score = 1500;
    p.Step(16);
    EXPECT_EQ(1500u, GameCfg_Get32(p.config, CFG_INSTANT_BEST + 4));
    p.player.letter = 'Q';  // no such game: no byte written
    p.player.score = 7000;
    p.Step(16);
    for (uint32_t i = 0; i < 5; ++i) EXPECT_NE(7000u, GameCfg_Get32(p.config, CFG_INSTANT_BEST + 4 * i));
  }
}

}  // namespace
