// The level screen (screen module 4): ClassLevel::Manage and its drawing,
// RenderAll, RenderHUD and the zero-padded numbers (game/screen_level.cpp;
// declared in game/level.h), with the screen's own play states and the
// arithmetic of the slices and the tally as plain functions.
//
// A frame: Manage starts a level on message 1 (level 0) or 0x10000 + n,
// runs the play loop (game/play.cpp) in slices of at most 32 ms and draws
// after the last one; the end-of-level tally counts the time and score
// bonuses into the scores; the result goes back to the screen driver through
// the module index and message word it hands in. Nothing here reads a clock
// or draws a random number: time is the elapsed ms of the frame.
#pragma once
#include <cstdint>

// ClassLevel.playState values of the level screen (the play loop's are in
// game/play.h).
enum : uint8_t {
  PLAY_OPENING = 1,      // the level's first frame drops in
  PLAY_TALLY_SLIDE = 7,  // the tally's four lines slide in
  PLAY_TALLY_COUNT = 8,  // the bonuses are counted into the scores
  PLAY_LEAVE = 9,        // cleared by a cheater: back to the map, no tally
  PLAY_NEXT_STAGE = 10,  // an instant game goes on with its next stage
};

// Result messages of the level screen.
enum : uint32_t {
  LEVEL_BACK = 0x8000 + 4,  // 32772: paused, or back to the map without a result
  LEVEL_RESULT = 0x10000,   // + 1 target score reached, + 2 the level's map flag
};

constexpr uint32_t kLevelMaxFrameMs = 100;  // a longer frame is played as this
constexpr uint32_t kLevelSliceMs = 32;
constexpr uint32_t kLevelLeaveAfterMs = 500;  // a settled banner stays this long
constexpr uint32_t kLevelDoneMs = 1000;        // the hero celebrates this long
constexpr uint32_t kTallyTickMs = 10;
constexpr uint32_t kTallyMarkerMs = 512;
constexpr uint32_t kTallyEndMs = 2048;
constexpr uint8_t kPauseAction = 7;  // the game's Pause action of the input module

// One 10 ms tick of the tally for one bonus: 1000 when above 9999, then 100
// when (now) above 999, 10 when above 99 and 1 when not 0, each taken off
// the bonus. The points moved (never more than the bonus held).
uint32_t Level_TallyTick(uint32_t& bonus);
// x of tally line i (0-3): sliding in from the left, each 24 pixels behind
// the one before, at most 76.
int32_t Level_TallyLineX(uint32_t tallyClock, uint32_t line);
// The colour of the level-score line while the target is reached: a 512 ms
// pulse between white and yellow (0x00BBGGRR).
uint32_t Level_TallyBlinkColour(uint32_t blinkClock);
// The message of an instant stage cleared: Marathon ('C') and Hot tour ('D')
// go on at their next stage (counter is the stage counter after the step),
// the others play the same level again.
uint32_t Level_NextStageMessage(uint8_t letter, uint32_t counter, uint8_t levelNumber);
// The slot of the best score of an adventure level in the configuration's
// fifty (number (level - 1) mod 50), or -1 for level 0, which has none.
int32_t Level_BestScoreIndex(uint8_t levelNumber);
// The source of the background window: x and y of its top left within the
// picture, clamped so that the 320 x 240 window stays inside it (a picture
// smaller than the window is copied from its top left).
void Level_BackgroundSource(int64_t x, int64_t y, uint32_t pictureW, uint32_t pictureH, int32_t& outX, int32_t& outY);
