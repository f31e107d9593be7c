// The game's screen modules by slot. ClassMain copies them into its table at
// start-up (OnInit); each screen adds its wrapper here as it is written.
#include "game/main.h"

const ScreenModule kGameScreenModules[SCREEN_SLOTS] = {};
