#include "game/player.h"

#include <cstring>

ClassPlayer::ClassPlayer() {
  // A plain record of integers: zero it whole, then the one non-zero start.
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  gameType = GAME_INSTANT;
}

void ClassPlayer::LevelReset(MAINDATA*) {
  std::memset(cells, 0, sizeof cells);
  if (gameType == GAME_INSTANT) {
    score = carryScore;
    carryScore = 0;
  } else {
    score = 0;
  }
  touchState = 0;
  protectTimer = 2000;
  scrollX = scrollY = 0;
  std::memset(powerUps, 0, sizeof powerUps);
  std::memset(powerTimers, 0, sizeof powerTimers);
  collected = doubleJumped = bossDefeated = heroLost = 0;
  levelDone = 0;
  noFireTimer = 0;
  timeStop = timeFactor = 0;
  bossCooldown = 0;
}
