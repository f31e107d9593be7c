// ClassIntro: screen module 1, the loading screen the game starts on. It
// runs the graphics service's loading steps one a frame (the sound effects
// and the music with steps 16 and 17) under a progress bar on "logo.bmp",
// then drops in a gradient picture with the engine banner, turns the 3D logo
// once and hands over to the title (module 2, message 1).
//
// Time comes only from the elapsed ms of each frame: the bar advances one
// step a frame however short the frames are, step 3 holds until 500 ms have
// passed in it (the picture fades in), and the drop waits until 3500 ms have
// passed since the first step. A loading step that fails ends the program
// (module index 65535).
#pragma once
#include <cstdint>

class Y2DSurface;
struct MAINDATA;

class ClassIntro {
 public:
  static constexpr uint8_t kSteps = 32;
  static constexpr uint32_t kHoldMs = 500;
  static constexpr uint32_t kLoadingMs = 3500;  // from the first step to the drop
  static constexpr uint32_t kTurnMs = 4096;     // one turn of the logo
  enum : uint8_t { PHASE_LOADING = 0, PHASE_TURNING = 1, PHASE_DROPPING = 2 };

  ClassIntro();

  // The module entry: 0x7FFF attaches (keys carries MAINDATA), 1 starts the
  // loading, 0 is a frame; other words are ignored.
  uint32_t Manage(Y2DSurface* screen, uint32_t* module, uint32_t* message, int32_t* keys, uint32_t elapsed);
  // The loading picture: black until "logo.bmp" is in, then the picture with
  // the bar, the caption and the fade-in of step 3.
  void RenderAll(Y2DSurface* screen);
  // The turning logo (while clock is below one turn) and the engine banner.
  void RenderYarvLogo(Y2DSurface* screen);
  // The banner's height; x and y (when given) get -20 and 200.
  int32_t GetScreenLayout(int32_t* x, int32_t* y);

  // Fields, in order.
  MAINDATA* data;
  uint32_t clock;  // loading: ms since the first step; turning: the logo's angle
  uint32_t hold;   // ms spent in step 3
  uint8_t step;    // next loading step; 32 when all are done
  uint8_t phase;

 private:
  void Loading(Y2DSurface* screen, uint32_t* module, uint32_t elapsed);
  void FillGradient(Y2DSurface* surface);
};
