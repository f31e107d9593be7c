// The screen driver through ClassMain's callbacks, with probe modules of the
// test's own in the screen slots: attach, messages, elapsed time and its
// skip, save requests and quitting, keys into the key-state array with
// repeat and combined actions, volume keys, minimise and restore, and the
// configuration written only once it was loaded.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "framework/cevent.h"
#include "game/main.h"
#include "sound/yss_host_drivers.h"
#include "tests/support/temp_dir.h"

namespace {

struct Call {
  uint32_t slot;
  bool buffer, screenPointer;
  uint32_t message;
  int32_t* keys;
  uint32_t elapsed;
  int32_t fire, combinedFire, lastKey;
};

// What the probes saw, and what they do next.
struct Probes {
  std::vector<Call> calls;
  uint32_t writeMessage = 0xFFFFFFFF;  // written into the word, when set
  uint32_t writeScreen = 0;            // written into the index, when set
  void Reset() { *this = Probes(); }
};
Probes& Seen() {
  static Probes p;
  return p;
}

template <uint32_t kSlot>
uint32_t Probe(ClassMain*, Y2DSurface* buffer, uint32_t* screen, uint32_t* message, int32_t* keys, uint32_t elapsed) {
  Probes& p = Seen();
  Call c{kSlot, buffer != nullptr, screen != nullptr, *message, keys, elapsed, 0, 0, 0};
  if (*message != MSG_ATTACH) {
    c.fire = keys[GK_FIRE];
    c.combinedFire = keys[GK_C_FIRE];
    c.lastKey = keys[GK_LASTKEY];
    if (p.writeMessage != 0xFFFFFFFF) *message = p.writeMessage;
    if (p.writeScreen != 0) *screen = p.writeScreen;
  }
  p.calls.push_back(c);
  return 0;
}

struct ShellRig {
  TempDir dir;
  std::unique_ptr<ClassMain> app{new ClassMain()};
  YC_INSTANCEOBJ instance{};
  std::string cfg, temp;

  ShellRig() {
    Seen().Reset();
    cfg = dir.file("game.cfg");
    temp = dir.file("game.cfg.new");
    app->configName = cfg.c_str();
    app->configTempName = temp.c_str();
    app->instance = &instance;
    instance.running = 1;
    app->input.GetButtonList(&app->buttonList);
    app->input.SetDefaultMappings();
    app->sound.speaker.driverFactory([] { return new yssPullDriver(); });
    app->modules[1] = Probe<1>;
    app->modules[2] = Probe<2>;
    app->modules[4] = Probe<4>;
  }
  void Start() {
    app->OnInit(0);
    app->OnDisplayInit(0, &app->display);
    app->status = YARV_RUNNING;
    Seen().calls.clear();
  }
  const Call& Last() { return Seen().calls.back(); }
  void Frame(uint32_t ms) { app->OnNextFrame(&app->display, ms); }
};

TEST(GameShell, ConfiguresTheFramework) {
  ShellRig r;
  YFRAMEWORKCONFIG fc{};
  fc.flags = 0x04;
  EXPECT_EQ(0, r.app->OnFrameworkConfig(&fc));
  EXPECT_EQ(0x0Cu, fc.flags);
  YDISPLAYCONFIG dc{};
  EXPECT_EQ(0, r.app->OnDisplayConfig(&dc));
  EXPECT_EQ(u"Vostrel", std::u16string(dc.caption));
  EXPECT_EQ(5, dc.orientation);
  EXPECT_EQ(320u, dc.width);
  EXPECT_EQ(240u, dc.height);
  EXPECT_EQ(1, dc.spare4);
  EXPECT_EQ(1, dc.fullScreen);
  EXPECT_EQ(0, dc.windowOption);
  EXPECT_EQ(0, dc.spare5);
}

TEST(GameShell, AttachHandsEveryModuleTheSharedContext) {
  ShellRig r;
  EXPECT_EQ(0, r.app->OnInit(0));
  const auto& calls = Seen().calls;
  ASSERT_EQ(3u, calls.size());
  const uint32_t order[3] = {1, 2, 4};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(order[i], calls[i].slot);
    EXPECT_EQ(MSG_ATTACH, calls[i].message);
    EXPECT_FALSE(calls[i].buffer);
    EXPECT_FALSE(calls[i].screenPointer);
    EXPECT_EQ(&r.app->mainData, MainDataFromAttach(calls[i].keys));
  }
  const MAINDATA& d = r.app->mainData;
  EXPECT_EQ(&r.app->graphics, d.graphics);
  EXPECT_EQ(&r.app->sound, d.sound);
  EXPECT_EQ(r.app->config, d.config);
  EXPECT_EQ(&r.app->buttonList, d.buttonList);
  EXPECT_EQ(&r.app->coreData, d.coreData);
  EXPECT_EQ(SCREEN_INTRO, r.app->screen);
  EXPECT_EQ(MSG_ENTER, r.app->message);
  // A slot the test left empty takes the game's own wrapper.
  EXPECT_EQ(&ClassMain::WManageMenu, r.app->modules[SCREEN_MAP]);
}

TEST(GameShell, ModulesRunWithTheirMessagesAndElapsedTime) {
  ShellRig r;
  r.Start();
  Seen().writeMessage = MSG_FRAME;
  r.Frame(20);
  EXPECT_EQ(1u, r.Last().slot);
  EXPECT_EQ(MSG_ENTER, r.Last().message);
  EXPECT_TRUE(r.Last().buffer);
  EXPECT_EQ(20u, r.Last().elapsed);
  EXPECT_EQ(r.app->keys, r.Last().keys);
  r.Frame(17);
  EXPECT_EQ(MSG_FRAME, r.Last().message);
  EXPECT_EQ(17u, r.Last().elapsed);
  // The module switches to the title with its entry message.
  Seen().writeMessage = MSG_ENTER;
  Seen().writeScreen = SCREEN_TITLE;
  r.Frame(16);
  Seen().writeMessage = MSG_FRAME;
  Seen().writeScreen = 0;
  r.Frame(16);
  EXPECT_EQ(2u, r.Last().slot);
  EXPECT_EQ(MSG_ENTER, r.Last().message);
  // Slow work: the next frame, and its repeat countdown, get 0 ms.
  r.app->OnButtonDown(16, &r.app->buttonList);  // Fire
  r.Frame(16);
  EXPECT_EQ(350, r.app->keys[GK_FIRE]);
  r.app->mainData.skipFrameTime = 1;
  r.Frame(500);
  EXPECT_EQ(0u, r.Last().elapsed);
  EXPECT_EQ(350, r.app->keys[GK_FIRE]);
  EXPECT_EQ(0, r.app->mainData.skipFrameTime);
  r.Frame(30);
  EXPECT_EQ(30u, r.Last().elapsed);
  EXPECT_EQ(320, r.app->keys[GK_FIRE]);
}

TEST(GameShell, HeldKeyReachesTheModuleWithRepeatsAndCombinedActions) {
  ShellRig r;
  r.Start();
  Seen().writeMessage = MSG_FRAME;
  r.Frame(20);
  r.app->OnButtonDown(16, &r.app->buttonList);  // Fire (configuration word 100)
  std::vector<int32_t> fire;
  for (int i = 0; i < 28; ++i) {
    r.Frame(20);
    fire.push_back(r.Last().fire);
    EXPECT_EQ(r.Last().fire == 1 ? 1 : r.Last().fire == 2 ? 2 : 3, r.Last().combinedFire) << i;
  }
  std::vector<int32_t> expected = {1};
  for (int32_t v = 350; v >= 10; v -= 20) expected.push_back(v);
  for (int32_t v : {2, 110, 90, 70, 50, 30, 10, 2, 110}) expected.push_back(v);
  EXPECT_EQ(expected, fire);
  r.app->OnButtonUp(16, &r.app->buttonList);
  r.Frame(20);
  EXPECT_EQ(0, r.Last().fire);
  EXPECT_EQ(0, r.Last().combinedFire);
}

TEST(GameShell, KeysSetTheirEntryAndTheLastKeyForOneFrame) {
  ShellRig r;
  r.Start();
  Seen().writeMessage = MSG_FRAME;
  r.app->OnButtonDown(11, &r.app->buttonList);  // Jump left by default
  EXPECT_EQ(1, r.app->keys[GK_JUMPLEFT]);
  EXPECT_EQ(11, r.app->keys[GK_LASTKEY]);
  r.Frame(20);
  EXPECT_EQ(11, r.Last().lastKey);
  EXPECT_EQ(1, r.app->keys[GK_C_LEFT]);
  EXPECT_EQ(1, r.app->keys[GK_C_JUMP]);
  EXPECT_EQ(0, r.app->keys[GK_LASTKEY]);
  r.app->OnButtonDown(30, &r.app->buttonList);  // no game key
  EXPECT_EQ(30, r.app->keys[GK_LASTKEY]);
  r.app->OnButtonUp(11, &r.app->buttonList);
  EXPECT_EQ(0, r.app->keys[GK_JUMPLEFT]);
  // Stylus, wheel.
  r.app->OnStylusDown(tagPOINT{10, 20});
  EXPECT_EQ(1, r.app->keys[GK_STYLUS]);
  r.Frame(20);
  EXPECT_EQ(2, r.app->keys[GK_STYLUS]);
  r.app->OnStylusDouble(tagPOINT{11, 21});
  EXPECT_EQ(1, r.app->keys[GK_DOUBLETAP]);
  r.Frame(20);
  EXPECT_EQ(0, r.app->keys[GK_DOUBLETAP]);
  r.app->OnStylusMove(tagPOINT{30, 40});
  r.app->HandleDoubleStylus(r.app->keys, 30, 40);  // 20 away from (10, 20): a drag
  EXPECT_EQ(1, r.app->dragging);
  EXPECT_EQ(50, r.app->dragVector.x);
  EXPECT_EQ(60, r.app->dragVector.y);
  r.app->HandleDoubleStylus(r.app->keys, 33, 44);  // below 6 both ways: ignored
  EXPECT_EQ(1, r.app->dragging);
  r.app->HandleDoubleStylus(r.app->keys, 40, 40);
  EXPECT_EQ(0, r.app->dragging);
  r.app->OnStylusUp(tagPOINT{5, 6});
  EXPECT_EQ(0, r.app->keys[GK_STYLUS]);
  EXPECT_EQ(5, r.app->keys[GK_STYLUSX]);
  r.app->OnWheel(-3);
  EXPECT_EQ(-3, r.app->keys[GK_WHEEL]);
}

TEST(GameShell, VolumeKeysStepBothVolumes) {
  ShellRig r;
  r.Start();
  const struct {
    uint32_t key;
    uint8_t from, to;
  } cases[] = {{24, 60, 64}, {24, 64, 64}, {23, 5, 0}, {23, 24, 16}, {24, 0, 8}};
  for (const auto& c : cases) {
    r.app->config[CFG_VOLUME_SFX] = c.from;
    r.app->config[CFG_VOLUME_BGM] = c.from;
    r.app->OnButtonDown(c.key, &r.app->buttonList);
    EXPECT_EQ(c.to, r.app->config[CFG_VOLUME_SFX]) << c.key << " from " << int(c.from);
    EXPECT_EQ(c.to, r.app->config[CFG_VOLUME_BGM]);
    EXPECT_EQ(c.to, r.app->sound.sfxVolume);
    EXPECT_EQ(c.to, r.app->sound.bgmVolume);
    r.app->OnButtonUp(c.key, &r.app->buttonList);
  }
  r.app->config[CFG_VOLUME_SFX] = 40;
  r.app->OnButtonDown(16, &r.app->buttonList);  // not a volume key
  EXPECT_EQ(40, r.app->config[CFG_VOLUME_SFX]);
}

TEST(GameShell, AnEmptySlotOrAQuitIndexSavesAndEndsTheProgram) {
  ShellRig r;
  r.Start();
  r.app->screen = 5;  // nothing there (slots 1-4 hold the screens)
  r.app->console.SendMessage("bye");
  r.Frame(20);
  EXPECT_EQ(SCREEN_QUIT, r.app->screen);
  EXPECT_EQ(1, r.instance.running);
  EXPECT_EQ(20u, r.app->console.value) << "the console ran after the empty slot too";
  EXPECT_NE(0, access(r.cfg.c_str(), F_OK));
  r.app->config[600] = 42;
  r.Frame(20);
  EXPECT_EQ(0, r.instance.running);
  uint8_t saved[kGameCfgSize];
  GameCfg_Load(saved, r.cfg.c_str(), &r.app->buttonList);
  EXPECT_EQ(42, saved[600]);
  EXPECT_TRUE(Seen().calls.empty());
}

TEST(GameShell, ASaveRequestWritesAtTheStartOfTheNextFrame) {
  ShellRig r;
  r.Start();
  Seen().writeMessage = MSG_FRAME;
  r.app->config[590] = 5;
  r.app->mainData.saveRequest = 1;
  r.Frame(20);
  EXPECT_EQ(0, r.app->mainData.saveRequest);
  uint8_t saved[kGameCfgSize];
  GameCfg_Load(saved, r.cfg.c_str(), &r.app->buttonList);
  EXPECT_EQ(5, saved[590]);
  EXPECT_EQ(1u, r.Last().slot);  // the frame ran as well
}

// A start-up that fails still ends through OnExit; saving then would write
// a block never loaded (defaults, or zeros) over the player's file.
TEST(GameShell, DeliberateOnExitSavesOnlyALoadedBlock) {
  {
    // Start-up failed before OnDisplayInit: the player's file stays.
    ShellRig r;
    uint8_t good[kGameCfgSize] = {};
    GameCfg_Reset(good, &r.app->buttonList);
    good[620] = 9;
    ASSERT_TRUE(GameCfg_Save(good, r.cfg.c_str(), r.temp.c_str()));
    const std::string before = ReadFile(r.cfg);
    r.app->OnInit(0);
    r.app->OnExit(0);
    EXPECT_EQ(before, ReadFile(r.cfg));
  }
  {
    ShellRig r;
    r.Start();
    r.app->config[620] = 3;
    r.app->OnExit(0);
    uint8_t saved[kGameCfgSize];
    GameCfg_Load(saved, r.cfg.c_str(), &r.app->buttonList);
    EXPECT_EQ(3, saved[620]);
    EXPECT_FALSE(r.app->sound.speaker.opened());
  }
}

TEST(GameShell, MinimiseQuitsOnTheIntroAndSuspendsElsewhere) {
  ShellRig r;
  r.Start();
  EXPECT_EQ(0, r.app->OnMinimize());
  EXPECT_EQ(0, r.instance.running);
  EXPECT_EQ(0, r.app->minimized);

  ShellRig t;
  t.Start();
  t.app->screen = SCREEN_TITLE;
  t.app->OnButtonDown(16, &t.app->buttonList);
  t.app->OnMinimize();
  EXPECT_EQ(1, t.app->minimized);
  EXPECT_EQ(1, t.app->sound.suspended);
  t.app->sound.suspended = 0;
  t.app->OnMinimize();  // already minimised: nothing
  EXPECT_EQ(0, t.app->sound.suspended);
  t.app->sound.suspended = 1;
  Seen().writeMessage = MSG_FRAME;
  t.app->message = 7;
  t.app->OnRestore();
  EXPECT_EQ(0, t.app->minimized);
  EXPECT_EQ(0, t.app->keys[GK_FIRE]);
  EXPECT_EQ(0, t.app->sound.suspended);
  EXPECT_EQ(2u, t.Last().slot);
  EXPECT_EQ(MSG_RESTORE, t.Last().message);
  EXPECT_EQ(0u, t.Last().elapsed);
  EXPECT_EQ(MSG_FRAME, t.app->message);  // the module's answer
  // Restore when not minimised still sends 2; an unchanged word changes nothing.
  Seen().writeMessage = 0xFFFFFFFF;
  t.app->OnRestore();
  EXPECT_EQ(MSG_RESTORE, t.Last().message);
  EXPECT_EQ(MSG_FRAME, t.app->message);
}

TEST(GameShell, AModuleAsksToBeMinimised) {
  ShellRig r;
  r.Start();
  r.app->screen = SCREEN_LEVEL;
  Seen().writeMessage = MSG_MINIMIZE;
  r.Frame(20);
  EXPECT_EQ(MSG_FRAME, r.app->message);
  EXPECT_EQ(YARV_SUSPENDED, r.app->status);
  EXPECT_EQ(1, r.app->minimized);
  EXPECT_EQ(1, r.app->pendingMinimize);
}

}  // namespace
