// The game's screen modules by slot. ClassMain copies them into its table at
// start-up (OnInit); each wrapper hands the driver's call to the screen the
// application owns.
#include "game/main.h"

uint32_t ClassMain::WManageIntro(ClassMain* app, Y2DSurface* buffer, uint32_t* screen, uint32_t* message,
                                 int32_t* keys, uint32_t elapsed) {
  return app->intro.Manage(buffer, screen, message, keys, elapsed);
}

uint32_t ClassMain::WManageTitle(ClassMain* app, Y2DSurface* buffer, uint32_t* screen, uint32_t* message,
                                 int32_t* keys, uint32_t elapsed) {
  return app->title.Manage(buffer, screen, message, keys, elapsed);
}

uint32_t ClassMain::WManageMenu(ClassMain* app, Y2DSurface* buffer, uint32_t* screen, uint32_t* message,
                                int32_t* keys, uint32_t elapsed) {
  return app->map.Manage(buffer, screen, message, keys, elapsed);
}

uint32_t ClassMain::WManageLevel(ClassMain* app, Y2DSurface* buffer, uint32_t* screen, uint32_t* message,
                                 int32_t* keys, uint32_t elapsed) {
  return app->level.Manage(buffer, screen, message, keys, elapsed);
}

const ScreenModule kGameScreenModules[SCREEN_SLOTS] = {
    nullptr, ClassMain::WManageIntro, ClassMain::WManageTitle, ClassMain::WManageMenu, ClassMain::WManageLevel,
};
