// ClassPlayer: the state of the player that outlives one entity. ClassMain
// owns the one instance and publishes it as MAINDATA.player; the entity
// creation rules, the level set-up, the play loop, the hero and the screens
// read and write it. Scroll positions are 24.8 fixed point, times in ms.
#pragma once
#include <cstdint>

struct MAINDATA;

class ClassPlayer {
 public:
  static constexpr uint32_t kCells = 60;
  static constexpr uint32_t kCards = 6;
  static constexpr uint32_t kPowerUps = 3;
  static constexpr uint8_t kCardDone = 16;

  // A new player is in the instant games; everything else starts at zero
  // until the resets set it.
  ClassPlayer();

  // The state at the start of a level: clears the cells, takes the carried
  // score in an instant game, protects the hero for 2 s and clears the
  // per-level timers, counters and the scroll. The level start runs it before
  // the level is loaded, so that what the level's entities write at creation
  // (the wave selectors in cells, power-ups) survives.
  void LevelReset(MAINDATA* data);

  // Fields, in order.
  uint8_t cheater;           // a cheat was on when the game began
  int32_t scrollX, scrollY;  // top left of the view in the level, 24.8
  uint8_t cells[kCells];     // endurance blocks, instant events, wave selectors
  uint8_t cards[kCards];     // bonus-card states per cheat; 16 done
  int32_t touchX, touchY;    // last touch on the playfield, pixels
  uint32_t instantCounter;
  uint32_t score;       // of the running level
  uint32_t carryScore;  // carried into the next instant stage
  uint32_t bossCooldown;
  uint32_t protectTimer;
  uint32_t noFireTimer;
  uint32_t timeStop;    // real ms
  uint32_t timeFactor;  // game time of the step, 1/1000 ms
  uint32_t powerTimers[kPowerUps];
  uint32_t levelDone;
  uint32_t timeLeft;  // ms
  uint16_t bouncerCount;
  uint8_t powerUps[kPowerUps];
  uint8_t levelWidth, levelHeight;  // 16-pixel tiles
  uint8_t weapon;                   // 0 harpoon, 1 seed gun, 2 sword
  uint8_t lives;
  uint8_t seeds;
  uint8_t heroLost;
  uint8_t gameType;  // 0 adventure, 1 instant game
  uint8_t letter;    // '@', 'A' .. 'D'
  uint8_t collected;
  uint8_t harpoonPower;
  uint8_t hasSword;
  uint8_t powerHarpoon;
  uint8_t special;
  uint8_t doubleJumped;
  uint8_t switchState;
  uint8_t bossHealth, bossHealthMax;
  uint8_t bossDefeated;
  uint8_t touchState;  // 0 none, 1 just touched, 2 dragging
};

// Game types and instant-game letters.
enum : uint8_t {
  GAME_ADVENTURE = 0,
  GAME_INSTANT = 1,
  INSTANT_ENDURANCE = '@',
  INSTANT_SKYSCRAPER = 'A',
  INSTANT_GOLDMINE = 'B',
  INSTANT_MARATHON = 'C',
  INSTANT_HOTTOUR = 'D',
};
