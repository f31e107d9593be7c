// The level play loop: ClassLevel::ProcessEntities and the level routines it
// uses (game/play.cpp; declared in game/level.h), with the states of play,
// the banner's path and the loop's arithmetic as plain functions.
//
// Time: the level screen hands each step the real ms of its slice; inside
// the step the time stop turns them into game ms (thousandths carried in
// ClassPlayer.timeFactor), which every entity gets except the real-time
// types (entity flag 0x4000). Nothing here reads a clock or draws a random
// number but through the engine's one generator.
#pragma once
#include <cstdint>

// ClassLevel.playState.
enum : uint8_t {
  PLAY_RUNNING = 0,
  PLAY_GAMEOVER = 2,  // the game-over banner falls
  PLAY_TIMEUP = 3,    // the time-up banner falls
  PLAY_GAMEOVER_SETTLED = 4,
  PLAY_TIMEUP_SETTLED = 5,
  PLAY_COMPLETE = 6,
};

// The banner, 24.8: it starts 40 pixels above the screen, settles at 108
// pixels after ten bounces (counted in bannerPhase), or in phase 1 falls off
// the bottom and comes again as the game-over banner.
constexpr int32_t kBannerStartY = -10240;
constexpr int32_t kBannerRestY = 27648;
constexpr int32_t kBannerGoneY = 61440;
constexpr uint32_t kBannerBounces = 9;

// Time warnings: from 16 s left a beep every 500 game ms, from 7.5 s every 250.
constexpr uint32_t kWarnFromMs = 16000;
constexpr uint32_t kHurryBelowMs = 7500;
constexpr uint32_t kWarnStepMs = 500;

// Key repeat of the combined keys in a level: first after 350 ms, then every 110.
constexpr int32_t kRepeatFirstMs = 350;
constexpr int32_t kRepeatNextMs = 110;

// Thousandths of a game ms for each real ms at a time-stop timer value:
// 1000 without a stop, rising from 0 below 2000 ms left, 0 from 2000 to
// 5999, falling toward 0 from 6000 up.
uint32_t Play_TimeRate(uint32_t timeStop);
// One axis of the view moving toward its target (24.8): the further away,
// the faster (d / 512, between 1 and 60, x 4 units a ms), never past it.
int32_t Play_ScrollStep(int32_t current, int32_t target, uint32_t elapsed);
// The stage within its location of a Marathon or Hot-tour counter.
uint32_t Play_MarathonStage(uint32_t counter);
// The endurance test's difficulty (bouncers allowed alive) by bouncers sent.
uint32_t Play_EnduranceDifficulty(uint32_t counter);
