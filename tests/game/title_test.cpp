// The title's menus driven by scripted keys, frame by frame, as the screen
// driver runs them: every row of every menu reached and acted on, the key
// assignment kept in "game.cfg", cheats locked and unlocked, the reset of
// progress, volumes heard by the sound service, the pause menu with its
// minimise and resume, and the module changes to placeholder map and level
// modules.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/game/title_rig.h"

namespace title_test {

constexpr int32_t kH = gfxpack::kFixedHeight;

// The option-text row drawn fully opaque at the picture-menu row k of a menu
// of n rows (the selected row), told by its red channel; -1 when none.
int32_t SelectedPictureRow(TitleRig& rig, int32_t k, int32_t n) {
  const int32_t y = 150 - 12 * n + 18 * k + 9;
  for (int32_t x = 104; x < 104 + 7; ++x) {
    const uint32_t p = rig.Buffer().GetPixel(x, y);
    if ((p >> 16 & 0xFF) != 0x30) continue;  // a keyed pixel, or a blend
    return static_cast<int32_t>(p & 0xFF) / 12 - 1;
  }
  return -1;
}

TEST(Title, EnteringDropsTheTitlePictureInAndSlidesTheMainMenuIn) {
  TitleRig rig;
  rig.Frame();
  EXPECT_EQ(ClassTitle::MODE_TRANSITION, rig.title.mode);
  EXPECT_EQ(1u, rig.data.skipFrameTime);
  EXPECT_EQ(MSG_FRAME, rig.message);
  EXPECT_EQ(1u, rig.audio.sound.MusicPlaying());
  EXPECT_STREQ("title.bmp", rig.gfx.g.backGroundName);
  uint32_t frames = 0;
  bool sliding = false;
  while (rig.title.mode != ClassTitle::MODE_IDLE && frames < 400) {
    rig.Frame();
    sliding = sliding || rig.title.mode == ClassTitle::MODE_SLIDING;
    ++frames;
  }
  EXPECT_TRUE(sliding);
  EXPECT_EQ(ClassTitle::MENU_MAIN, rig.title.menu);
  rig.Frame();
  // Row 0 is selected: its picture row (command 0) fully opaque.
  EXPECT_EQ(0, SelectedPictureRow(rig, 0, 8));
  EXPECT_EQ(-1, SelectedPictureRow(rig, 1, 8));
}

TEST(Title, TheMainMenuWrapsBothWaysWithTheMoveSound) {
  TitleRig rig;
  rig.Enter();
  rig.Press(KEY_UP);
  EXPECT_EQ(7, rig.title.row);
  EXPECT_TRUE(std::count(rig.allPlayed.begin(), rig.allPlayed.end(), 14u) == 1);
  rig.Press(KEY_DOWN);
  EXPECT_EQ(0, rig.title.row);
  for (uint8_t r = 1; r < 8; ++r) {
    rig.Press(KEY_DOWN);
    EXPECT_EQ(r, rig.title.row);
    EXPECT_EQ(static_cast<int32_t>(rig.title.rowCommand[0][r] == 9 ? 8 : rig.title.rowCommand[0][r]),
              SelectedPictureRow(rig, r, 8));
  }
}

TEST(Title, AdventureHandsOverToTheMapWithANewEntry) {
  TitleRig rig;
  rig.Enter();
  rig.player.gameType = GAME_INSTANT;
  rig.Choose();
  ASSERT_EQ(SCREEN_MAP, rig.screen);
  ASSERT_FALSE(rig.visits.empty());
  EXPECT_EQ(MSG_ENTER, rig.visits.front().message);
  EXPECT_EQ(0u, rig.visits.front().elapsed);  // the slow hand-over is not game time
  EXPECT_EQ(GAME_ADVENTURE, rig.player.gameType);
}

TEST(Title, EachInstantGameStartsItsLevelAfterANewGameReset) {
  struct Case {
    uint8_t row;
    uint8_t letter;
    uint32_t message;
  };
  const Case cases[] = {{0, 'C', MSG_LEVEL + 3}, {1, 'A', MSG_LEVEL + 2}, {2, '@', MSG_ENTER},
                        {3, 'B', MSG_LEVEL + 1}, {4, 'D', MSG_LEVEL + 9}};
  TitleRig rig;
  rig.Enter();
  rig.Press(KEY_DOWN);
  for (const Case& c : cases) {
    rig.player.seeds = 0;
    rig.player.carryScore = 777;
    rig.visits.clear();
    ASSERT_EQ(1, rig.title.row);
    rig.Choose();
    ASSERT_EQ(ClassTitle::MODE_PANEL, rig.title.mode);
    ASSERT_EQ(ClassTitle::MENU_INSTANT, rig.title.textMenu);
    EXPECT_STREQ("Marathon", rig.title.rowTexts[0]);
    rig.ChooseTextRow(c.row);
    ASSERT_EQ(SCREEN_LEVEL, rig.screen) << c.letter;
    EXPECT_EQ(c.message, rig.visits.front().message) << c.letter;
    EXPECT_EQ(0u, rig.visits.front().elapsed);
    EXPECT_EQ(c.letter, rig.player.letter);
    EXPECT_EQ(GAME_INSTANT, rig.player.gameType);
    EXPECT_EQ(20u, rig.player.seeds);  // the new-game reset ran
    EXPECT_EQ(0u, rig.player.carryScore);
    // The level ends the game with nothing scored: back on the instant row.
    rig.screen = SCREEN_TITLE;
    rig.message = MSG_LEVEL;
    rig.Settle();
    EXPECT_EQ(ClassTitle::MENU_MAIN, rig.title.menu);
  }
  // Return closes the panel.
  rig.Choose();
  rig.ChooseTextRow(5);
  EXPECT_EQ(ClassTitle::MODE_IDLE, rig.title.mode);
  EXPECT_EQ(SCREEN_TITLE, rig.screen);
  EXPECT_EQ(1, rig.title.row);
}

TEST(Title, CheatsStayLockedUntilACardUnlocksThem) {
  TitleRig rig;
  rig.Enter();
  // None unlocked: the row reads locked (picture row 8) and only refuses.
  rig.Press(KEY_DOWN);
  rig.Press(KEY_DOWN);
  EXPECT_EQ(8, rig.title.rowCommand[0][2]);
  EXPECT_EQ(8, SelectedPictureRow(rig, 2, 8));
  rig.Choose();
  EXPECT_EQ(1, std::count(rig.allPlayed.begin(), rig.allPlayed.end(), 11u));
  EXPECT_EQ(ClassTitle::MODE_IDLE, rig.title.mode);

  // The power-harpoon card (cheat 3) unlocks: the row reads Cheats and opens the menu.
  rig.config[CFG_CHEAT_UNLOCKED + 3] = 1;
  rig.Frame();
  EXPECT_EQ(9, rig.title.rowCommand[0][2]);
  EXPECT_EQ(9, SelectedPictureRow(rig, 2, 8));
  rig.Choose();
  ASSERT_EQ(ClassTitle::MODE_PANEL, rig.title.mode);
  ASSERT_EQ(ClassTitle::MENU_CHEATS, rig.title.textMenu);
  EXPECT_STREQ("?? (Locked)", rig.title.rowTexts[0]);
  EXPECT_STREQ("Power harpoon", rig.title.rowTexts[3]);
  // A locked cheat refuses and stays off.
  rig.allPlayed.clear();
  rig.Choose();
  EXPECT_EQ(1, std::count(rig.allPlayed.begin(), rig.allPlayed.end(), 11u));
  EXPECT_EQ(0, rig.config[CFG_CHEAT_ON + 0]);
  // The unlocked one switches on and off.
  rig.ChooseTextRow(3);
  EXPECT_EQ(1, rig.config[CFG_CHEAT_ON + 3]);
  rig.Choose();
  EXPECT_EQ(0, rig.config[CFG_CHEAT_ON + 3]);
  rig.Choose();
  EXPECT_EQ(1, rig.config[CFG_CHEAT_ON + 3]);
  // Each of the six rows and Done.
  for (uint8_t r = 4; r < 6; ++r) {
    rig.ChooseTextRow(r);
    EXPECT_EQ(0, rig.config[CFG_CHEAT_ON + r]);
  }
  rig.ChooseTextRow(6);
  EXPECT_EQ(ClassTitle::MODE_IDLE, rig.title.mode);
  EXPECT_EQ(1, rig.config[CFG_CHEAT_ON + 3]);
}

TEST(Title, KeysAreAssignedSwappedAndKeptInGameCfg) {
  TitleRig rig;
  rig.Enter();
  rig.ChooseRow(3);  // options
  ASSERT_EQ(ClassTitle::MENU_OPTIONS, rig.title.menu);
  EXPECT_EQ(0, std::strncmp(rig.gfx.g.backGroundName, "title_sub", 9));
  rig.ChooseRow(3);  // keys
  ASSERT_EQ(ClassTitle::MODE_PANEL, rig.title.mode);
  ASSERT_EQ(ClassTitle::MENU_KEYS, rig.title.textMenu);
  EXPECT_EQ(12, rig.title.textRow);  // on Done
  EXPECT_STREQ("Fire      : Y", rig.title.rowTexts[0]);
  EXPECT_STREQ("Jump      : B", rig.title.rowTexts[1]);
  // Done wraps to Fire; up from Defaults skips the empty row to Move right.
  rig.Press(KEY_DOWN);
  EXPECT_EQ(0, rig.title.textRow);
  rig.Press(KEY_UP);
  rig.Press(KEY_UP);
  EXPECT_EQ(11, rig.title.textRow);
  rig.Press(KEY_UP);
  EXPECT_EQ(9, rig.title.textRow);
  rig.Press(KEY_DOWN);
  EXPECT_EQ(11, rig.title.textRow);

  // Jump gets Fire's key (Y): Fire takes Jump's old key (B).
  rig.Press(KEY_DOWN);
  rig.Press(KEY_DOWN);
  rig.Press(KEY_DOWN);
  ASSERT_EQ(1, rig.title.textRow);
  rig.Choose();
  ASSERT_EQ(ClassConsole::MODE_SETKEY, rig.console.Busy());
  EXPECT_EQ(1u, rig.console.value);
  rig.Press(KEY_Y);
  EXPECT_EQ(ClassConsole::MODE_IDLE, rig.console.Busy());
  EXPECT_EQ(KEY_Y, rig.title.keyCopy[1]);
  EXPECT_EQ(KEY_B, rig.title.keyCopy[0]);
  EXPECT_STREQ("Fire      : B", rig.title.rowTexts[0]);
  EXPECT_STREQ("Jump      : Y", rig.title.rowTexts[1]);
  // Not in force before Done.
  EXPECT_EQ(16u, GameCfg_Get32(rig.config, CFG_KEY_FIRE));
  // Every key row opens the prompt for its own action.
  for (uint8_t r = 2; r < 10; ++r) {
    rig.ChooseTextRow(r);
    EXPECT_EQ(ClassConsole::MODE_SETKEY, rig.console.Busy());
    EXPECT_EQ(r, rig.console.value);
    rig.Press(KEY_START);  // Pause's key: rows 2 to 9 hand it round
    EXPECT_EQ(KEY_START, rig.title.keyCopy[r]);
  }
  std::set<uint32_t> distinct(rig.title.keyCopy, rig.title.keyCopy + 10);
  EXPECT_EQ(10u, distinct.size());
  const std::vector<uint32_t> chosen(rig.title.keyCopy, rig.title.keyCopy + 10);
  rig.ChooseTextRow(12);  // Done
  EXPECT_EQ(KEY_B, GameCfg_Get32(rig.config, CFG_KEY_FIRE));
  EXPECT_EQ(KEY_Y, GameCfg_Get32(rig.config, CFG_KEY_JUMP));
  EXPECT_EQ(1u, rig.input.MappedTo(4, KEY_B));  // the game's fire action follows
  EXPECT_EQ(0u, rig.input.MappedTo(4, KEY_Y));
  EXPECT_EQ(1u, rig.input.MappedTo(5, KEY_Y));
  // Return from the options saves.
  rig.ChooseRow(5);
  EXPECT_EQ(ClassTitle::MENU_MAIN, rig.title.menu);
  EXPECT_EQ(3, rig.title.row);
  EXPECT_EQ(1u, rig.saves);
  uint8_t stored[kGameCfgSize];
  GameCfg_Load(stored, rig.cfgPath.c_str(), &rig.buttons);
  const uint32_t offsets[10] = {CFG_KEY_FIRE,      CFG_KEY_JUMP, CFG_KEY_WEAPON, CFG_KEY_PAUSE, CFG_KEY_JUMPLEFT,
                                CFG_KEY_JUMPRIGHT, CFG_KEY_UP,   CFG_KEY_DOWN,   CFG_KEY_LEFT,  CFG_KEY_RIGHT};
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(chosen[i], GameCfg_Get32(stored, offsets[i])) << i;
}

TEST(Title, DefaultsWriteTheConfigurationAtOnce) {
  TitleRig rig;
  GameCfg_Set32(rig.config, CFG_KEY_FIRE, KEY_A);
  GameCfg_Set32(rig.config, CFG_KEY_LEFT, KEY_X);
  rig.Enter();
  rig.ChooseRow(3);
  rig.ChooseRow(3);
  rig.ChooseTextRow(11);
  EXPECT_EQ(16u, GameCfg_Get32(rig.config, CFG_KEY_FIRE));
  EXPECT_EQ(KEY_LEFT, GameCfg_Get32(rig.config, CFG_KEY_LEFT));
  EXPECT_EQ(ClassTitle::MODE_IDLE, rig.title.mode);
  // The mappings in force change only at the next Done or entry.
  EXPECT_EQ(1u, rig.input.MappedTo(4, KEY_A));
  rig.Enter();
  EXPECT_EQ(1u, rig.input.MappedTo(4, 16));
  EXPECT_EQ(0u, rig.input.MappedTo(4, KEY_A));
}

TEST(Title, VolumesChangedInTheOptionsAreHeardByTheSoundService) {
  TitleRig rig;
  rig.Enter();
  rig.ChooseRow(3);
  rig.ChooseRow(0);  // effects volume
  ASSERT_EQ(ClassConsole::MODE_VOLUME, rig.console.Busy());
  EXPECT_EQ(ClassConsole::TARGET_SFX, rig.console.soundTarget);
  rig.Down(KEY_RIGHT);
  rig.Frames(8);  // 160 ms: ten steps
  rig.Up(KEY_RIGHT);
  rig.Frame();
  EXPECT_EQ(34, rig.config[CFG_VOLUME_SFX]);
  EXPECT_EQ(34u, rig.audio.sound.sfxVolume);
  EXPECT_EQ(34u, rig.audio.sound.speaker.volumeSounds());
  rig.Press(KEY_B);
  rig.Settle();
  EXPECT_EQ(ClassConsole::MODE_IDLE, rig.console.Busy());
  EXPECT_EQ(0, rig.title.row);

  rig.ChooseRow(1);  // music volume
  ASSERT_EQ(ClassConsole::MODE_VOLUME, rig.console.Busy());
  rig.Down(KEY_LEFT);
  rig.Frames(20);  // 400 ms: down to 0 and no further
  rig.Up(KEY_LEFT);
  rig.Press(KEY_B);
  rig.Settle();
  EXPECT_EQ(0, rig.config[CFG_VOLUME_BGM]);
  EXPECT_EQ(0u, rig.audio.sound.bgmVolume);
  EXPECT_EQ(0u, rig.audio.sound.speaker.volumeMusics());
  EXPECT_EQ(0, rig.audio.sound.playingCurrent);  // at 0 the title's tune stops sounding
  EXPECT_EQ(34, rig.config[CFG_VOLUME_SFX]);

  // The sound switch.
  rig.ChooseRow(2);
  EXPECT_EQ(1, rig.config[CFG_SOUND_OFF]);
  rig.Frame();
  EXPECT_EQ(1u, rig.audio.sound.soundOff);
  EXPECT_EQ(14, rig.title.rowCommand[1][2]);
  rig.Choose();
  EXPECT_EQ(0, rig.config[CFG_SOUND_OFF]);
  rig.Frame();
  EXPECT_EQ(0u, rig.audio.sound.soundOff);
  EXPECT_EQ(15, rig.title.rowCommand[1][2]);
  EXPECT_EQ(15, SelectedPictureRow(rig, 2, 6));
}

TEST(Title, ResetOfProgressAsksFirstAndKeepsKeysAndVolumes) {
  TitleRig rig;
  uint8_t* cfg = rig.config;
  GameCfg_Set32(cfg, CFG_KEY_FIRE, KEY_A);
  cfg[CFG_VOLUME_SFX] = 40;
  cfg[CFG_VOLUME_BGM] = 10;
  cfg[CFG_SOUND_OFF] = 1;
  cfg[CFG_LOCATION_PROGRESS + 2] = 250;
  cfg[CFG_LEVEL_PROGRESS + 49] = 251;
  GameCfg_Set32(cfg, CFG_LEVEL_SCORES + 4 * 7, 12345);
  GameCfg_Set32(cfg, CFG_HIGH_SCORES, 99999);
  std::memcpy(cfg + CFG_INSTANT_NAMES, "Someone\0", 8);
  GameCfg_Set32(cfg, CFG_INSTANT_BEST + 8, 55);
  cfg[CFG_CHEAT_UNLOCKED + 5] = 1;
  cfg[CFG_CHEAT_ON + 5] = 1;
  uint8_t before[kGameCfgSize];
  std::memcpy(before, cfg, sizeof before);
  rig.Enter();
  rig.ChooseRow(3);
  rig.ChooseRow(4);
  ASSERT_EQ(ClassConsole::MODE_QUESTION, rig.console.Busy());
  EXPECT_EQ(1u, rig.console.value);  // "No" first
  rig.Choose();                      // No
  EXPECT_EQ(ClassConsole::MODE_IDLE, rig.console.Busy());
  EXPECT_EQ(0, std::memcmp(before, cfg, sizeof before));
  EXPECT_EQ(ClassTitle::MENU_OPTIONS, rig.title.menu);

  rig.Choose();  // the same row again
  ASSERT_EQ(ClassConsole::MODE_QUESTION, rig.console.Busy());
  rig.Press(KEY_UP);
  EXPECT_EQ(0u, rig.console.value);
  rig.Choose();  // Yes
  EXPECT_EQ(ClassConsole::MODE_IDLE, rig.console.Busy());
  EXPECT_EQ(ClassTitle::MENU_MAIN, rig.title.menu);
  EXPECT_EQ(0, rig.title.row);
  uint8_t expect[kGameCfgSize];
  std::memcpy(expect, before, sizeof expect);
  GameCfg_ResetProgress(expect);
  EXPECT_EQ(0, std::memcmp(expect, cfg, sizeof expect));
  EXPECT_EQ(KEY_A, GameCfg_Get32(cfg, CFG_KEY_FIRE));
  EXPECT_EQ(40, cfg[CFG_VOLUME_SFX]);
  EXPECT_EQ(1, cfg[CFG_SOUND_OFF]);
  EXPECT_EQ(0, cfg[CFG_CHEAT_ON + 5]);
  EXPECT_EQ(2500u, GameCfg_Get32(cfg, CFG_HIGH_SCORES));
  EXPECT_EQ(0, std::memcmp(cfg + CFG_INSTANT_NAMES, "Player 1", 9));
}

TEST(Title, StoryPagesTurnAndClose) {
  TitleRig rig;
  rig.Enter();
  rig.ChooseRow(4);
  ASSERT_EQ(ClassConsole::MODE_HELP, rig.console.Busy());
  EXPECT_EQ(0x202020u, rig.console.helpColour);
  EXPECT_EQ(0, std::strncmp(rig.console.helpText[1], "Reaching his goal", 17));
  const int32_t fW = gfxpack::kFixedCell;
  EXPECT_TRUE(rig.TextAt(160 - 10 * fW, 120 - 9 * kH, "Birth of a hero"));
  rig.PressN(KEY_RIGHT, 3);
  EXPECT_EQ(2u, rig.console.value);
  EXPECT_TRUE(rig.TextAt(160 - 10 * fW, 120 - 9 * kH, "Becoming stronger"));
  rig.Press(KEY_LEFT);
  EXPECT_EQ(1u, rig.console.value);
  rig.Choose();
  EXPECT_EQ(ClassConsole::MODE_IDLE, rig.console.Busy());
  EXPECT_EQ(4, rig.title.row);
}

TEST(Title, HighScoreViewsCycleAndReturnSaves) {
  TitleRig rig;
  rig.Enter();
  rig.ChooseRow(5);
  ASSERT_EQ(ClassTitle::MENU_HIGHSCORES, rig.title.menu);
  EXPECT_STREQ("#Error", rig.title.codes[0]);
  EXPECT_TRUE(rig.TextAt(60, 31, "Current Highscores"));
  EXPECT_TRUE(rig.TextAt(60, 4 * kH + 31, "Player 1"));
  rig.Press(KEY_LEFT);
  EXPECT_EQ(ClassTitle::VIEW_CODES, rig.title.row);
  EXPECT_STREQ("878BDF7074", rig.title.codes[0]);
  EXPECT_STREQ("4D0E1FCA94", rig.title.codes[1]);
  EXPECT_TRUE(rig.TextAt(60, 31, "Submit Highscores"));
  rig.Press(KEY_RIGHT);
  EXPECT_EQ(ClassTitle::VIEW_NORMAL, rig.title.row);
  // Taps on the bottom line turn the views; a tap above it returns.
  rig.Tap(200, 235);
  rig.Frame();
  EXPECT_EQ(ClassTitle::VIEW_INSTANT, rig.title.row);
  rig.Tap(20, 235);
  rig.Frame();
  EXPECT_EQ(ClassTitle::VIEW_NORMAL, rig.title.row);
  rig.Choose();
  EXPECT_EQ(ClassTitle::MENU_MAIN, rig.title.menu);
  EXPECT_EQ(5, rig.title.row);
  EXPECT_EQ(1u, rig.saves);
}

TEST(Title, CreditsScrollAndAnyKeyReturns) {
  TitleRig rig;
  rig.Enter();
  rig.ChooseRow(6);
  ASSERT_EQ(ClassTitle::MENU_CREDITS, rig.title.menu);
  // After 2 s the first line has risen 80 pixels from the bottom.
  const uint32_t start = rig.title.clock;
  rig.Frames(100);
  const int32_t y = 240 - static_cast<int32_t>((rig.title.clock) * 4 / 100);
  EXPECT_EQ(start + 2000, rig.title.clock);
  EXPECT_TRUE(rig.TextAt(12, y, "> VOSTREL CREDITS <"));
  // The whole list scrolls past and starts again.
  rig.Frames(60, 500);  // 30 s more; the list runs off after 14025 ms
  EXPECT_LT(rig.title.clock, 14025u);
  rig.Press(KEY_SELECT);
  rig.Settle();
  EXPECT_EQ(ClassTitle::MENU_MAIN, rig.title.menu);
  EXPECT_EQ(6, rig.title.row);
  EXPECT_EQ(0u, rig.saves);
}

TEST(Title, QuitEndsTheProgram) {
  TitleRig rig;
  rig.Enter();
  rig.ChooseRow(7);
  EXPECT_EQ(SCREEN_QUIT, rig.screen);
  rig.Frame();
  EXPECT_TRUE(rig.quit);
}

// The pause menu over a level: resume, the sound switch, minimise, quit game.
struct Paused : TitleRig {
  Paused() {
    Enter();
    screen = SCREEN_LEVEL;
    message = MSG_FRAME;
    Frame();
    screen = SCREEN_TITLE;
    message = MSG_FROMSCREEN + SCREEN_LEVEL;
    Frame();
    Settle();
  }
};

TEST(Title, PauseResumesTheModuleItCameFrom) {
  Paused rig;
  ASSERT_EQ(ClassTitle::MENU_PAUSE, rig.title.menu);
  EXPECT_EQ(SCREEN_LEVEL, rig.title.returnModule);
  EXPECT_EQ(18, SelectedPictureRow(rig, 0, 4));
  rig.visits.clear();
  rig.Choose();
  EXPECT_EQ(SCREEN_LEVEL, rig.screen);
  ASSERT_FALSE(rig.visits.empty());
  EXPECT_EQ(MSG_FRAME, rig.visits.front().message);
}

TEST(Title, PauseSwitchesSoundAndQuitsTheGameIntoTheHighScores) {
  Paused rig;
  rig.ChooseRow(1);
  EXPECT_EQ(1, rig.config[CFG_SOUND_OFF]);
  EXPECT_EQ(ClassTitle::MENU_PAUSE, rig.title.menu);
  rig.player.gameType = GAME_ADVENTURE;
  rig.player.score = 2200;
  rig.player.carryScore = 0;
  rig.ChooseRow(3);  // quit game
  EXPECT_EQ(ClassTitle::MENU_HIGHSCORES, rig.title.menu);
  EXPECT_EQ(ClassTitle::VIEW_NEW_ENTRY + 1, rig.title.row);
  EXPECT_EQ(2200u, GameCfg_Get32(rig.config, CFG_HIGH_SCORES + 4));
}

TEST(Title, MinimiseIsRecoverableAndTheWakingKeyDoesNotMinimiseAgain) {
  Paused rig;
  rig.ChooseRow(2);
  EXPECT_EQ(1u, rig.minimises);
  EXPECT_EQ(MSG_FRAME, rig.message);
  // The framework brings the game back on a key press: the restore message
  // comes first, then that key, then a frame.
  uint32_t restore = MSG_RESTORE;
  rig.title.Manage(&rig.Buffer(), &rig.screen, &restore, rig.keys, 0);
  rig.Press(KEY_B);
  EXPECT_EQ(1u, rig.minimises);
  EXPECT_EQ(ClassTitle::MENU_PAUSE, rig.title.menu);
  // The next press acts as usual.
  rig.Press(KEY_B);
  EXPECT_EQ(2u, rig.minimises);
}

TEST(Title, RestoreReloadsTheKeyCopy) {
  TitleRig rig;
  rig.Enter();
  GameCfg_Set32(rig.config, CFG_KEY_WEAPON, KEY_X);
  uint32_t restore = MSG_RESTORE;
  rig.title.Manage(&rig.Buffer(), &rig.screen, &restore, rig.keys, 0);
  EXPECT_EQ(KEY_X, rig.title.keyCopy[2]);
}

TEST(Title, UnknownMessagesRunAsFrames) {
  TitleRig rig;
  rig.Enter();
  rig.message = MSG_FROMSCREEN + 20;  // no such module
  rig.Frame();
  EXPECT_EQ(MSG_FRAME, rig.message);
  EXPECT_EQ(ClassTitle::MENU_MAIN, rig.title.menu);
  rig.Press(KEY_DOWN);
  EXPECT_EQ(1, rig.title.row);
}

TEST(Title, TapsChooseRows) {
  TitleRig rig;
  rig.Enter();
  // Picture rows of the main menu: 8 rows from y 54 in steps of 18.
  rig.Tap(150, 54 + 18 * 4 + 3);  // Story
  rig.Frame();
  EXPECT_EQ(4, rig.title.row);
  EXPECT_EQ(ClassConsole::MODE_HELP, rig.console.Busy());
  // A tap outside the help window closes it.
  rig.Tap(5, 5);
  rig.Frame();
  EXPECT_EQ(ClassConsole::MODE_IDLE, rig.console.Busy());
  rig.Settle();
  // A tap beside the rows does nothing.
  rig.Tap(40, 54 + 3);
  rig.Frame();
  EXPECT_EQ(4, rig.title.row);
}

}  // namespace
