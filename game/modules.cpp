// The game's screen modules and entity behaviours, by slot. ClassMain copies
// the screen modules into its table at start-up (OnInit) and the behaviours
// into MAINDATA.entityScripts; each screen and each behaviour family adds its
// wrappers here as it is written.
#include "game/main.h"

const ScreenModule kGameScreenModules[SCREEN_SLOTS] = {};

const EntityScript kGameEntityScripts[kEntityScriptCount] = {};
