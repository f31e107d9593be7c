// The surroundings of the title and console tests: the graphics service on
// the generated pack (with an option-text picture of one colour a row and
// the three menu pictures), the sound service on its fake clock with all 24
// effects, the framework's input module with its default mappings, a seeded
// math module, the player and the configuration, the console and the title
// attached as the game attaches them, and a frame driver that does what the
// screen driver does around a module: skip and save requests, the key-state
// rules, the module (the title, or placeholder map and level modules of the
// tests' own), the console, the sound service, minimise requests and the
// framework's end of frame.
//
// Also an oracle for text in the test pack's fixed font (cells of 6 x 8,
// ink where (c * 7 + cx * 3 + y * 5) % 4 == 0 in the first five columns),
// written from the font's definition, not from the surfaces' text drawing.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "foundation/ymod_math.h"
#include "framework/ymod_input.h"
#include "game/console.h"
#include "game/gamecfg.h"
#include "game/keystate.h"
#include "game/player.h"
#include "game/screen_title.h"
#include "tests/game/gfx_rig.h"
#include "tests/game/sound_rig.h"

namespace titlerig {

// Option-text row r: red 12 * (r + 1), blue 0x30, every seventh pixel keyed.
constexpr uint32_t kOptionRows = 21;
inline uint32_t OptionPixel(uint32_t x, uint32_t y) {
  return (x + y) % 7 == 0 ? gfxpack::kKey : (12u * (y / 18 + 1)) | 0x300000u;
}
// The backgrounds: dark, so that white is only ever text.
constexpr uint32_t kTitleColour = 0x201008;
inline uint32_t SubColour(uint32_t n) { return 0x080810u * n; }

inline std::map<std::string, std::string> MakeEntries() {
  auto e = gfxpack::Entries();
  e["optionstxt.bmp"] = gfxpack::Bmp(128, kOptionRows * 18, OptionPixel);
  e["title.bmp"] = gfxpack::Bmp(320, 240, [](uint32_t, uint32_t) { return kTitleColour; });
  for (uint32_t n = 1; n <= 3; ++n)
    e["title_sub" + std::to_string(n) + ".bmp"] =
        gfxpack::Bmp(320, 240, [n](uint32_t, uint32_t) { return SubColour(n); });
  return e;
}
inline const std::map<std::string, std::string>& Entries() {
  static const std::map<std::string, std::string> made = MakeEntries();
  return made;
}

// The fixed font: ink of character c at (cx, cy) of its cell.
inline bool Ink(uint8_t c, uint32_t cx, uint32_t cy) {
  return cx < 5 && (c * 7u + cx * 3 + cy * 5) % 4 == 0;
}

}  // namespace titlerig

// Device key codes of the console.
enum : uint32_t {
  KEY_UP = 1,
  KEY_LEFT = 3,
  KEY_DOWN = 5,
  KEY_RIGHT = 7,
  KEY_START = 9,
  KEY_SELECT = 10,
  KEY_L = 11,
  KEY_R = 12,
  KEY_A = 13,
  KEY_B = 14,  // confirms menus; types the key under the keyboard's cursor
  KEY_X = 15,
  KEY_Y = 16,
};

struct TitleRig {
  GfxRig gfx{titlerig::Entries()};
  SoundRig audio{24};
  ClassYInput input;
  ClassYMath math;
  YCD ycd{};
  YBUTTONLIST buttons{};
  ClassPlayer player;
  uint8_t config[kGameCfgSize] = {};
  ClassConsole console;
  ClassTitle title;
  int32_t keys[GK_COUNT] = {};
  uint32_t screen = SCREEN_TITLE;
  uint32_t message = MSG_ENTER;
  MAINDATA& data = gfx.data;

  // What the placeholder map and level modules saw: (screen, message, elapsed).
  struct Visit {
    uint32_t screen, message, elapsed;
  };
  std::vector<Visit> visits;
  // What a placeholder does on a frame; by default it takes its entry
  // message and then idles.
  std::function<void(uint32_t& screen, uint32_t& message)> placeholder;

  std::vector<uint32_t> played;  // effects started by the last frame
  std::vector<uint32_t> allPlayed;
  uint32_t saves = 0;
  uint32_t minimises = 0;
  bool quit = false;
  std::string cfgPath, cfgTemp;

  // pack: the bytes of a graphics pack to use instead of the generated one.
  explicit TitleRig(uint32_t seed = 777, const std::string& pack = std::string()) {
    if (!pack.empty()) WriteFile(gfx.dir.file("res/gfx.ypk"), pack);
    EXPECT_EQ(0u, gfx.LoadUpTo(12));
    EXPECT_TRUE(audio.Start(0, 24, 24));
    input.SetDefaultMappings();
    input.GetButtonList(&buttons);
    math.Init();
    math.SetRandSeed(seed);
    ycd.input = &input;
    ycd.math = &math;
    data.coreData = &ycd;
    data.sound = &audio.sound;
    data.player = &player;
    data.console = &console;
    data.config = config;
    data.buttonList = &buttons;
    GameCfg_Reset(config, &buttons);
    cfgPath = gfx.dir.file("game.cfg");
    cfgTemp = gfx.dir.file("game.cfg.new");
    uint32_t attach = MSG_ATTACH;
    title.Manage(nullptr, nullptr, &attach, AttachArgument(&data), 0);
    console.Manage(nullptr, nullptr, &attach, AttachArgument(&data), 0);
  }

  Y2DSurface& Buffer() { return gfx.Buffer(); }

  // One frame of the screen driver.
  void Frame(uint32_t ms = 20) {
    uint32_t elapsed = ms;
    if (data.skipFrameTime) {
      elapsed = 0;
      data.skipFrameTime = 0;
    }
    if (data.saveRequest) {
      data.saveRequest = 0;
      ++saves;
      GameCfg_Save(config, cfgPath.c_str(), cfgTemp.c_str());
    }
    if (screen >= SCREEN_SLOTS) {
      quit = true;
      return;
    }
    audio.Advance(ms);
    uint32_t before[ClassSound::kSfxSlots];
    std::memcpy(before, audio.sound.sfxLastPlayed, sizeof before);
    input.CheckRepeat(elapsed);
    GameKeys_Combine(keys);
    if (screen == SCREEN_TITLE) {
      title.Manage(&Buffer(), &screen, &message, keys, elapsed);
    } else if (screen == SCREEN_MAP || screen == SCREEN_LEVEL) {
      visits.push_back({screen, message, elapsed});
      if (placeholder) placeholder(screen, message);
      if (screen == visits.back().screen && message == visits.back().message && message != MSG_FRAME &&
          message != MSG_MINIMIZE)
        message = MSG_FRAME;
    } else {
      screen = SCREEN_QUIT;
    }
    console.Manage(&Buffer(), &screen, &message, keys, elapsed);
    audio.sound.Update(config[CFG_SOUND_OFF]);
    GameKeys_CheckInputRates(keys, elapsed);
    if (message == MSG_MINIMIZE) {
      ++minimises;
      message = MSG_FRAME;
    }
    input.ResetEvents();
    played.clear();
    for (uint32_t i = 0; i < ClassSound::kSfxSlots; ++i)
      if (audio.sound.sfxLastPlayed[i] != before[i]) played.push_back(i + 1);
    allPlayed.insert(allPlayed.end(), played.begin(), played.end());
  }
  void Frames(uint32_t n, uint32_t ms = 20) {
    for (uint32_t i = 0; i < n; ++i) Frame(ms);
  }
  bool Played(uint32_t id) const {
    for (uint32_t p : played)
      if (p == id) return true;
    return false;
  }

  // Frames of 40 ms until the title rests (no transition, slide or panel
  // motion) and the console is idle or waiting for the player; false after
  // 400 frames.
  bool Settle() {
    for (int i = 0; i < 400; ++i) {
      Frame(40);
      if (screen != SCREEN_TITLE) return true;
      const uint8_t c = console.Busy();
      const bool slid = console.value >= ClassConsole::kSlideMs;  // the keyboard and slider take input
      const bool consoleRests = c == ClassConsole::MODE_IDLE || (c == ClassConsole::MODE_INPUT && slid) ||
                                (c == ClassConsole::MODE_VOLUME && slid) || c == ClassConsole::MODE_QUESTION ||
                                c == ClassConsole::MODE_HELP || c == ClassConsole::MODE_SETKEY;
      const bool titleRests = title.mode == ClassTitle::MODE_IDLE || title.mode == ClassTitle::MODE_PANEL;
      if (titleRests && consoleRests && !data.skipFrameTime) return true;
    }
    return false;
  }

  // Device keys as the framework and the screen driver take them.
  void Down(uint32_t key) {
    input.OnKeyDown(key);
    const int32_t e = GameKeys_Entry(config, key);
    if (e >= 0) keys[e] = 1;
    keys[GK_LASTKEY] = static_cast<int32_t>(key);
  }
  void Up(uint32_t key) {
    input.OnKeyUp(key);
    const int32_t e = GameKeys_Entry(config, key);
    if (e >= 0) keys[e] = 0;
  }
  // A press and release within one frame, then that frame and three more
  // (80 ms in all), so that effects are not held back by their repeat guard.
  void Press(uint32_t key, uint32_t after = 3) {
    Down(key);
    Up(key);
    Frame();
    Frames(after);
  }
  void PressN(uint32_t key, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) Press(key);
  }
  // A press of the confirm key, then the title settles.
  void Choose() {
    Press(KEY_B, 0);
    Settle();
  }
  // Moves the picture menu's cursor to row r and chooses it.
  void ChooseRow(uint8_t r) {
    for (int i = 0; i < 20 && title.row != r; ++i) Press(KEY_DOWN, 0);
    ASSERT_EQ(r, title.row);
    Choose();
  }
  void ChooseTextRow(uint8_t r) {
    for (int i = 0; i < 20 && title.textRow != r; ++i) Press(KEY_DOWN, 0);
    ASSERT_EQ(r, title.textRow);
    Choose();
  }
  void Tap(int32_t x, int32_t y) {
    input.OnClickDown(x, y, 0);
    input.OnClickUp(x, y, 0);
  }

  // Enters the title as the loading screen hands over to it, and settles.
  void Enter() {
    screen = SCREEN_TITLE;
    message = MSG_ENTER;
    Settle();
  }

  // Whether text in the fixed font stands at (x, y) exactly: white where
  // the glyphs have ink, anything else where they have none, over the
  // cells of text plus one more (so a longer text drawn there fails) unless
  // something else is drawn right after it.
  bool TextAt(int32_t x, int32_t y, const std::string& text, bool alone = true) {
    Y2DSurface& b = Buffer();
    for (uint32_t i = 0; i < text.size() + (alone ? 1 : 0); ++i)
      for (uint32_t cy = 0; cy < gfxpack::kFixedHeight; ++cy)
        for (uint32_t cx = 0; cx < gfxpack::kFixedCell; ++cx) {
          const bool ink = i < text.size() && titlerig::Ink(static_cast<uint8_t>(text[i]), cx, cy);
          const uint32_t p = b.GetPixel(x + static_cast<int32_t>(i * gfxpack::kFixedCell + cx),
                                        y + static_cast<int32_t>(cy)) &
                             0xFFFFFF;
          if (ink != (p == 0xFFFFFF)) return false;
        }
    return true;
  }
};
