// A small application of the framework: a square moved by the joystick over
// a gradient with twinkling stars, the name of the last key and the frame
// rate. A changes the square's colour; Start and Select together quit. It is
// the program until the game exists, and the tests' scripted application.
#pragma once
#include <cstdint>

#include "framework/yarvframe.h"

class ClassYDemo : public ClassYarv {
 public:
  ClassYDemo();

  int OnDisplayConfig(YDISPLAYCONFIG* config) override;
  int OnNextFrame(ClassYDisplay* display, uint32_t elapsed) override;
  void OnButtonDown(uint32_t key, YBUTTONLIST* buttons) override;
  void OnButtonUp(uint32_t key, YBUTTONLIST* buttons) override;

  static constexpr int kStars = 32;
  static constexpr int32_t kSide = 24;  // the square's side in pixels
  int32_t squareX, squareY;             // 24.8 fixed point
  uint32_t colourIndex;
  uint32_t frames;
  uint32_t lastKey;
  bool startHeld, selectHeld;
  struct Star {
    int32_t x, y;
    uint32_t colour;
  } stars[kStars];
};
