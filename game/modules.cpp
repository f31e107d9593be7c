// The game's screen modules by slot. ClassMain copies them into its table at
// start-up (OnInit); each wrapper hands the driver's call to the screen the
// application owns.
#include "game/main.h"

namespace {

uint32_t IntroModule(ClassMain* app, Y2DSurface* buffer, uint32_t* screen, uint32_t* message, int32_t* keys,
                     uint32_t elapsed) {
  return app->intro.Manage(buffer, screen, message, keys, elapsed);
}

uint32_t TitleModule(ClassMain* app, Y2DSurface* buffer, uint32_t* screen, uint32_t* message, int32_t* keys,
                     uint32_t elapsed) {
  return app->title.Manage(buffer, screen, message, keys, elapsed);
}

uint32_t MapModule(ClassMain* app, Y2DSurface* buffer, uint32_t* screen, uint32_t* message, int32_t* keys,
                   uint32_t elapsed) {
  return app->map.Manage(buffer, screen, message, keys, elapsed);
}

uint32_t LevelModule(ClassMain* app, Y2DSurface* buffer, uint32_t* screen, uint32_t* message, int32_t* keys,
                     uint32_t elapsed) {
  return app->level.Manage(buffer, screen, message, keys, elapsed);
}

}  // namespace

const ScreenModule kGameScreenModules[SCREEN_SLOTS] = {
    nullptr, IntroModule, TitleModule, MapModule, LevelModule,
};
