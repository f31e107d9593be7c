// The screen driver through ClassMain's callbacks, with probe modules of the
// test's own in the screen slots: attach, messages, elapsed time and its
// skip, save requests and quitting, keys into the key-state array with
// repeat and combined actions, volume keys, minimise and restore, and the
// configuration written only once it was loaded, kept when a save fails,
// made durable in its folder, never written over when unreadable, and kept
// aside when damaged; each of these the player must know of told on the
// message line, once the title is up.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/cevent.h"
#include "game/main.h"
#include "platform/host.h"
#include "sound/yss_host_drivers.h"
#include "tests/game/storage_faults.h"
#include "tests/game/unprivileged.h"
#include "tests/support/in_folder.h"
#include "tests/support/sync_watch.h"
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

// The byte at offset of the game saved at cfg; -1 when no valid block is there.
int SavedByte(const std::string& cfg, uint32_t offset) {
  uint8_t saved[kGameCfgSize];
  return GameCfg_Load(saved, cfg.c_str(), nullptr) == GAMECFG_LOADED ? saved[offset] : -1;
}

// Temporary files of saves in the folder ("game.cfg.new" and after).
size_t TempFiles(const std::string& folder) {
  size_t n = 0;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) n += std::strncmp(e->d_name, "game.cfg.new", 12) == 0 ? 1 : 0;
    closedir(d);
  }
  return n;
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
  // A valid saved game in the folder, byte 600 marked 9: its bytes.
  std::string SaveGood() {
    uint8_t good[kGameCfgSize] = {};
    GameCfg_Reset(good, &app->buttonList);
    good[600] = 9;
    EXPECT_TRUE(GameCfg_Save(good, cfg.c_str(), temp.c_str()));
    return ReadFile(cfg);
  }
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

// How often text occurs in the log of the current folder.
size_t LogCount(const std::string& text) {
  const std::string log = ReadFile("log.txt");
  size_t n = 0;
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
  return n;
}

// Every way the game saves (a screen's request: the title leaving its
// options or high scores, the map after a reveal or a level's result; the
// quitting frame; OnExit; the first save, with no file yet), failing at
// each write, flush, sync, close and rename, and where the medium's own
// fdatasync answers EIO (a failing card): the last saved game stays byte
// for byte, no temporary file is left, and the failure is told once.
TEST(GameShell, DeliberateAFailedSaveKeepsTheLastSavedGame) {
  const struct {
    const char* name;
    bool fileBefore;
    std::function<void(ShellRig&)> save;
  } triggers[] = {
      {"save request", true, [](ShellRig& r) { r.app->mainData.saveRequest = 1; r.Frame(20); }},
      {"quitting frame", true, [](ShellRig& r) { r.app->screen = SCREEN_QUIT; r.Frame(20); }},
      {"exit", true, [](ShellRig& r) { r.app->OnExit(0); }},
      {"first save", false, [](ShellRig& r) { r.app->mainData.saveRequest = 1; r.Frame(20); }},
  };
  // Each sync of the storage layer makes one fdatasync, after the sync
  // the layer's injected failures stand for.
  std::vector<StorageCall> calls(std::begin(kStorageCalls), std::end(kStorageCalls));
  calls.push_back({"fdatasync", ycHostFileSyncs, [](uint32_t n, bool every) { SyncFail(SyncCall::kData, n, every); }});
  uint8_t old[kGameCfgSize] = {};
  GameCfg_Reset(old, nullptr);
  old[600] = 7;
  for (const auto& trigger : triggers) {
    // One run that succeeds counts the calls the save makes.
    std::vector<uint32_t> counts(calls.size());
    {
      ShellRig r;
      if (trigger.fileBefore) {
        ASSERT_TRUE(GameCfg_Save(old, r.cfg.c_str(), r.temp.c_str()));
      }
      r.Start();
      Seen().writeMessage = MSG_FRAME;
      r.app->config[600] = 42;
      ycHostFileReset();
      trigger.save(r);
      for (size_t k = 0; k < calls.size(); ++k) counts[k] = calls[k].count();
      ycHostFileReset();
      EXPECT_EQ(42, SavedByte(r.cfg, 600)) << trigger.name;
    }
    for (size_t k = 0; k < calls.size(); ++k) {
      EXPECT_GE(counts[k], 1u) << trigger.name << ": " << calls[k].name;
      for (uint32_t n = 1; n <= counts[k]; ++n)
        for (bool every : {false, true}) {
          const std::string what = std::string(trigger.name) + ", " + calls[k].name + " " + std::to_string(n) +
                                   (every ? " and after" : "");
          ShellRig r;
          InFolder here(r.dir.path());
          if (trigger.fileBefore) {
        ASSERT_TRUE(GameCfg_Save(old, r.cfg.c_str(), r.temp.c_str()));
      }
          const std::string before = ReadFile(r.cfg);
          r.Start();
          Seen().writeMessage = MSG_FRAME;
          r.app->config[600] = 42;
          ycHostFileReset();
          calls[k].fail(n, every);
          trigger.save(r);
          ycHostFileReset();
          SyncFailNone();
          if (trigger.fileBefore)
            EXPECT_EQ(before, ReadFile(r.cfg)) << what;
          else
            EXPECT_NE(0, access(r.cfg.c_str(), F_OK)) << what;
          EXPECT_EQ(0u, TempFiles(r.dir.path())) << what;
          EXPECT_EQ(1, r.app->configSaveFailed) << what;
          // Told in words that are true of what the file holds now: waiting
          // for the message line, or on it already (the quitting frame).
          const char* const holds = trigger.fileBefore ? "it keeps the game saved before" : "there is no saved game";
          const uint8_t notice = trigger.fileBefore ? CFGNOTICE_SAVE_FAILED : CFGNOTICE_SAVE_FAILED_NONE;
          char words[ClassConsole::kMessageSize];
          ClassMain::ConfigNoticeText(notice, kGameCfgName, kGameCfgBadName, "\n", words, sizeof words);
          const bool shown =
              r.app->console.Busy() == ClassConsole::MODE_MESSAGE && std::string(words) == r.app->console.message;
          EXPECT_TRUE(r.app->configNotice == notice || shown) << what;
          // A disk that keeps failing may take the log's line too.
          if (!every) {
            EXPECT_EQ(1u, LogCount("could not be saved")) << what;
            EXPECT_EQ(1u, LogCount(holds)) << what;
          }
          // The next save that goes through puts the block in place, and
          // the failure, not shown yet, is no longer told.
          EXPECT_TRUE(r.app->SaveCfg()) << what;
          EXPECT_EQ(0, r.app->configSaveFailed) << what;
          EXPECT_EQ(CFGNOTICE_NONE, r.app->configNotice) << what;
          uint8_t saved[kGameCfgSize];
          EXPECT_EQ(GAMECFG_LOADED, GameCfg_Load(saved, r.cfg.c_str(), nullptr)) << what;
          EXPECT_EQ(42, saved[600]) << what;
        }
    }
  }
}

// A power cut just after a save could bring the older file back where the
// new name had not reached the medium. Every save (a screen's request, the
// quitting frame, the exit) syncs the folder that holds "game.cfg" once its
// rename is done: at each rename the folder syncs so far are the renames
// before it, and in the end there is one for each.
TEST(GameShell, DeliberateEverySaveSyncsTheFolderOfGameCfgAfterItsRename) {
  ShellRig r;
  r.Start();
  Seen().writeMessage = MSG_FRAME;
  struct RenameWatch {
    std::vector<uint32_t> folderSyncsAtRename;
    std::vector<size_t> syncMarks;  // the syncs made so far, at each rename
    static void Hook(const char* call, void* data) {
      if (std::strcmp(call, "rename") == 0) {
        static_cast<RenameWatch*>(data)->folderSyncsAtRename.push_back(ycHostFileFolderSyncs());
        static_cast<RenameWatch*>(data)->syncMarks.push_back(SyncMark());
      }
    }
  } watch;
  TempDir elsewhere;
  InFolder here(elsewhere.path());  // the folder synced is the file's, not the working folder
  ycHostFileReset();
  ycHostFileStep(&RenameWatch::Hook, &watch);
  r.app->mainData.saveRequest = 1;
  r.Frame(20);
  r.app->screen = SCREEN_QUIT;
  r.Frame(20);
  r.app->OnExit(0);
  ycHostFileStep(nullptr, nullptr);
  EXPECT_EQ((std::vector<uint32_t>{0, 1, 2}), watch.folderSyncsAtRename);
  EXPECT_EQ(3u, ycHostFileRenames());
  EXPECT_EQ(3u, ycHostFileFolderSyncs());
  EXPECT_EQ(r.dir.path(), ycHostFileFolderSynced());
  // What each fsync after a rename (and before the next) reached, by device
  // and inode: game.cfg's folder itself.
  ASSERT_EQ(3u, watch.syncMarks.size());
  watch.syncMarks.push_back(SyncMark());
  for (size_t save = 0; save < 3; ++save)
    EXPECT_TRUE(SyncReached(SyncCall::kFull, r.dir.path(), watch.syncMarks[save], watch.syncMarks[save + 1]))
        << "save " << save;
  ycHostFileReset();
  uint8_t saved[kGameCfgSize];
  EXPECT_EQ(GAMECFG_LOADED, GameCfg_Load(saved, r.cfg.c_str(), nullptr));
}

// The sync of the folder comes after the rename: when it fails, the new
// file is already whole under its name, so the save went through and is
// not told as failed.
TEST(GameShell, AFolderSyncThatFailsAfterTheRenameLeavesTheSaveDone) {
  ShellRig r;
  InFolder here(r.dir.path());
  r.Start();
  r.app->config[600] = 11;
  ycHostFileReset();
  ycHostFileFailFolderSync(1, true);
  EXPECT_TRUE(r.app->SaveCfg());
  EXPECT_EQ(1u, ycHostFileFolderSyncs());
  ycHostFileReset();
  EXPECT_EQ(CFGNOTICE_NONE, r.app->configNotice);
  EXPECT_EQ(0u, LogCount("could not be saved"));
  EXPECT_EQ(11, SavedByte(r.cfg, 600));
  EXPECT_EQ(0u, TempFiles(r.dir.path()));
}

// The new file's data reach the medium before it is renamed to "game.cfg":
// a power cut just after the rename must not leave the name on a file whose
// data were never written out.
TEST(GameShell, TheSavedGameCfgHadItsDataSyncedBeforeItsRename) {
  ShellRig r;
  InFolder here(r.dir.path());
  r.Start();
  r.app->config[600] = 12;
  struct RenameMark {
    size_t mark = 0;
    static void Hook(const char* call, void* data) {
      if (std::strcmp(call, "rename") == 0) static_cast<RenameMark*>(data)->mark = SyncMark();
    }
  } rename;
  const size_t before = SyncMark();
  ycHostFileReset();
  ycHostFileStep(&RenameMark::Hook, &rename);
  EXPECT_TRUE(r.app->SaveCfg());
  ycHostFileStep(nullptr, nullptr);
  EXPECT_EQ(1u, ycHostFileRenames());
  EXPECT_TRUE(SyncReached(SyncCall::kData, r.cfg, before, rename.mark)) << "no fdatasync before the rename";
  EXPECT_EQ(12, SavedByte(r.cfg, 600));
}

// The save's own temporary file is created anew, never opened where
// something already stands: a link planted at its name between the removal
// of a leftover and the create (by another process of the same user) would
// otherwise have the block written through it into the file it points to,
// and the link renamed over "game.cfg". The save fails instead and is told;
// the file the link points to and "game.cfg" keep their bytes, and the next
// save goes through.
TEST(GameShell, DeliberateALinkPlantedAtTheSavesOwnTemporaryNameIsNeverWrittenThrough) {
  ShellRig r;
  InFolder here(r.dir.path());
  const std::string before = r.SaveGood();
  r.Start();
  r.app->config[600] = 42;
  TempDir outside;
  struct Planter {
    std::string victim, own;
    bool planted = false;
    static void Hook(const char* call, void* data) {
      auto& p = *static_cast<Planter*>(data);
      if (p.planted || std::strcmp(call, "open") != 0) return;
      p.planted = symlink(p.victim.c_str(), p.own.c_str()) == 0;
    }
  } planter{outside.file("notes.txt"), r.temp + "." + std::to_string(getpid())};
  WriteFile(planter.victim, "the player's notes");
  ycHostFileReset();
  ycHostFileStep(&Planter::Hook, &planter);
  const bool saved = r.app->SaveCfg();
  ycHostFileStep(nullptr, nullptr);
  ASSERT_TRUE(planter.planted);
  EXPECT_FALSE(saved);
  EXPECT_EQ("the player's notes", ReadFile(planter.victim));
  EXPECT_EQ(before, ReadFile(r.cfg));
  struct stat st {};
  ASSERT_EQ(0, lstat(r.cfg.c_str(), &st));
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(CFGNOTICE_SAVE_FAILED, r.app->configNotice);
  EXPECT_EQ(1u, LogCount("game.cfg could not be saved: it keeps the game saved before"));
  // The link is a leftover at the own name: removed, never followed.
  EXPECT_TRUE(r.app->SaveCfg());
  EXPECT_EQ("the player's notes", ReadFile(planter.victim));
  EXPECT_EQ(42, SavedByte(r.cfg, 600));
  EXPECT_EQ(0u, TempFiles(r.dir.path()));
}

// A save that fails again and again is told once, not at every save.
TEST(GameShell, RepeatedFailedSavesAreToldOnce) {
  ShellRig r;
  InFolder here(r.dir.path());
  r.Start();
  Seen().writeMessage = MSG_FRAME;
  ycHostFileReset();
  ycHostFileFailRename(1, true);
  for (int i = 0; i < 3; ++i) {
    r.app->mainData.saveRequest = 1;
    r.Frame(20);
  }
  r.app->OnExit(0);
  ycHostFileReset();
  EXPECT_EQ(1u, LogCount("could not be saved"));
  EXPECT_NE(0, access(r.cfg.c_str(), F_OK));
}

// The player's message line, once the title is up: not on the loading
// screen, nor while the title's picture drops in over it.
std::string NoticeShown(ShellRig& r) {
  Seen().writeMessage = MSG_FRAME;
  r.Frame(20);  // still the loading screen: nothing yet
  EXPECT_EQ(ClassConsole::MODE_IDLE, r.app->console.Busy());
  r.app->screen = SCREEN_TITLE;
  r.app->title.mode = ClassTitle::MODE_TRANSITION;
  for (int i = 0; i < 3; ++i) r.Frame(20);
  EXPECT_EQ(ClassConsole::MODE_IDLE, r.app->console.Busy()) << "shown before the title's picture was in place";
  r.app->title.mode = ClassTitle::MODE_SLIDING;
  r.Frame(20);
  if (r.app->console.Busy() != ClassConsole::MODE_MESSAGE) return "";
  const std::string shown = r.app->console.message;
  // Shown once: after its two seconds the line stays idle.
  for (int i = 0; i < 110; ++i) r.Frame(20);
  EXPECT_EQ(ClassConsole::MODE_IDLE, r.app->console.Busy());
  return shown;
}

// A damaged file (one flipped bit) used to be reset and then overwritten at
// the next save, every score lost. The defaults still run the game, but the
// damaged bytes are moved aside first (over an older copy) and the player
// is told.
TEST(GameShell, DeliberateADamagedFileIsKeptAsideAndTheGameSaysSo) {
  ShellRig r;
  InFolder here(r.dir.path());
  std::string damaged = r.SaveGood();
  damaged[320] = static_cast<char>(damaged[320] ^ 0x04);
  WriteFile(r.cfg, damaged);
  const std::string bad = r.dir.file("game.cfg.bad");
  WriteFile(bad, "an older damaged file");
  r.app->configBadName = bad.c_str();
  r.Start();
  EXPECT_EQ(damaged, ReadFile(bad));
  EXPECT_NE(0, access(r.cfg.c_str(), F_OK));
  EXPECT_EQ(0, r.app->config[600]);
  EXPECT_EQ(2500u, GameCfg_Get32(r.app->config, CFG_HIGH_SCORES));
  EXPECT_EQ(1u, LogCount("damaged: starting afresh (kept as " + bad + ")"));
  EXPECT_EQ("game.cfg damaged: starting afresh\n(kept as game.cfg.bad)", NoticeShown(r));
  // Saves go on as usual, and never touch the copy.
  r.app->config[600] = 4;
  r.app->OnExit(0);
  uint8_t saved[kGameCfgSize];
  EXPECT_EQ(GAMECFG_LOADED, GameCfg_Load(saved, r.cfg.c_str(), nullptr));
  EXPECT_EQ(4, saved[600]);
  EXPECT_EQ(damaged, ReadFile(bad));

  // Where it cannot be moved aside, it stays, and no save replaces it.
  ShellRig t;
  InFolder there(t.dir.path());
  WriteFile(t.cfg, damaged);
  const std::string nowhere = t.dir.file("no/such/folder/game.cfg.bad");
  t.app->configBadName = nowhere.c_str();
  t.Start();
  EXPECT_EQ(1, t.app->configHeld);
  EXPECT_EQ(0, t.app->config[600]);
  EXPECT_EQ("game.cfg damaged, left as it is:\nprogress is not saved", NoticeShown(t));
  t.app->OnExit(0);
  EXPECT_EQ(damaged, ReadFile(t.cfg));
  EXPECT_EQ(1u, LogCount("damaged, left as it is: progress is not saved"));
}

// Something at "game.cfg" that cannot be read (a folder, a file the player
// may not read) used to get the defaults written over it at exit. The game
// runs on the defaults, says so, and saves nothing over it.
TEST(GameShell, DeliberateAFileThatCannotBeReadIsNeverWrittenOver) {
  {
    ShellRig r;
    InFolder here(r.dir.path());
    ASSERT_EQ(0, mkdir(r.cfg.c_str(), 0755));
    WriteFile(r.cfg + "/inside", "kept");
    r.Start();
    EXPECT_EQ(1, r.app->configHeld);
    EXPECT_EQ(1u, LogCount("cannot be read"));
    EXPECT_EQ("game.cfg cannot be read:\nprogress is not saved", NoticeShown(r));
    r.app->mainData.saveRequest = 1;
    r.Frame(20);
    EXPECT_FALSE(r.app->SaveCfg());
    r.app->OnExit(0);
    EXPECT_EQ("kept", ReadFile(r.cfg + "/inside"));
    EXPECT_EQ(0u, TempFiles(r.dir.path()));
    EXPECT_EQ(0u, LogCount("could not be saved")) << "nothing was tried";
  }
  {
    // A file of mode 000: only a user without privileges fails to read it.
    TempDir dir;
    ASSERT_EQ(0, chmod(dir.path().c_str(), 0777));
    const std::string cfg = dir.file("game.cfg"), temp = dir.file("game.cfg.new");
    uint8_t good[kGameCfgSize] = {};
    GameCfg_Reset(good, nullptr);
    good[600] = 9;
    ASSERT_TRUE(GameCfg_Save(good, cfg.c_str(), temp.c_str()));
    const std::string before = ReadFile(cfg);
    ASSERT_EQ(0, chmod(cfg.c_str(), 0000));
    const int result = RunUnprivileged([&] {
      if (chdir(dir.path().c_str()) != 0) return 1;
      ShellRig r;
      r.app->configName = cfg.c_str();
      r.app->configTempName = temp.c_str();
      r.Start();
      if (r.app->configHeld != 1 || r.app->config[600] != 0) return 2;
      r.app->config[600] = 5;
      r.app->mainData.saveRequest = 1;
      r.Frame(20);
      r.app->OnExit(0);
      return 0;
    });
    EXPECT_EQ(0, result) << "1 no folder, 2 not held or not the defaults; " << kUnprivilegedNoDrop
                         << " no unprivileged user";
    EXPECT_EQ(before, ReadFile(cfg));
    EXPECT_EQ(0u, TempFiles(dir.path()));
    EXPECT_NE(std::string::npos, ReadFile(dir.file("log.txt")).find("cannot be read"));
  }
}

// A save that fails used to be told on stderr alone, which the player of the
// console never sees. It goes to the message line (on whatever screen is
// up) once until a save goes through, in words true of what "game.cfg" then
// holds: the game saved before, or none at all (no file yet, or a damaged
// one moved aside at start-up).
TEST(GameShell, AFailedSaveIsShownOnTheMessageLineOnceUntilASaveGoesThrough) {
  const std::string kept = "game.cfg could not be saved:\nit keeps the game saved before";
  const std::string none = "game.cfg could not be saved:\nthere is no saved game";
  enum Before { kNoFile, kWholeFile, kDamagedFile };
  const struct {
    const char* name;
    Before before;
    const std::string& told;
  } cases[] = {
      {"no file yet", kNoFile, none},
      {"a saved game", kWholeFile, kept},
      {"a damaged file, moved aside", kDamagedFile, none},
  };
  for (const auto& c : cases) {
    ShellRig r;
    InFolder here(r.dir.path());
    const std::string bad = r.dir.file("game.cfg.bad");
    r.app->configBadName = bad.c_str();
    if (c.before != kNoFile) {
      uint8_t good[kGameCfgSize] = {};
      GameCfg_Reset(good, &r.app->buttonList);
      ASSERT_TRUE(GameCfg_Save(good, r.cfg.c_str(), r.temp.c_str()));
      if (c.before == kDamagedFile) {
        std::string damaged = ReadFile(r.cfg);
        damaged[320] = static_cast<char>(damaged[320] ^ 0x10);
        WriteFile(r.cfg, damaged);
      }
    }
    r.Start();
    Seen().writeMessage = MSG_FRAME;
    r.app->screen = SCREEN_LEVEL;
    auto frames = [&r](int n) {
      for (int i = 0; i < n; ++i) r.Frame(20);
    };
    auto failingSave = [&r](bool fail) {
      ycHostFileReset();
      if (fail) ycHostFileFailRename(1, true);
      r.app->mainData.saveRequest = 1;
      r.Frame(20);
      ycHostFileReset();
    };
    auto shown = [&r]() {
      return r.app->console.Busy() == ClassConsole::MODE_MESSAGE ? std::string(r.app->console.message) : "";
    };
    frames(110);  // a notice of the start-up shown and gone
    ASSERT_EQ(ClassConsole::MODE_IDLE, r.app->console.Busy()) << c.name;

    failingSave(true);
    EXPECT_EQ(c.told, shown()) << c.name;
    frames(110);
    EXPECT_EQ("", shown()) << c.name;
    failingSave(true);  // failing still: told already
    EXPECT_EQ("", shown()) << c.name;
    failingSave(false);
    EXPECT_EQ("", shown()) << c.name << ": a save that goes through says nothing";
    // Failing again: told again, now of the game just saved.
    failingSave(true);
    EXPECT_EQ(kept, shown()) << c.name;
    frames(110);
    // A failure the line cannot show yet, then a save that goes through:
    // the failure is no longer true and never shown.
    failingSave(false);
    r.app->console.SendMessage("busy");
    failingSave(true);
    EXPECT_EQ("busy", shown()) << c.name;
    failingSave(false);
    for (int i = 0; i < 110; ++i) {
      r.Frame(20);
      EXPECT_EQ(std::string::npos, shown().find("could not be saved")) << c.name;
    }
  }
}

// Ending the program used to save and quit at once, a failed save told on
// stderr alone. The program still saves once, at the frame the screen index
// asks to end it, but a save that fails there (and was not told before)
// shows on the message line over the last picture for its two seconds
// before the program ends.
TEST(GameShell, DeliberateAFailedSaveAtTheEndIsShownBeforeTheProgramEnds) {
  for (bool toldBefore : {false, true}) {
    ShellRig r;
    InFolder here(r.dir.path());
    r.Start();
    Seen().writeMessage = MSG_FRAME;
    r.app->screen = SCREEN_TITLE;
    r.Frame(20);
    ycHostFileReset();
    ycHostFileFailRename(1, true);
    if (toldBefore) {
      r.app->mainData.saveRequest = 1;
      for (int i = 0; i < 110; ++i) r.Frame(20);
      ASSERT_EQ(ClassConsole::MODE_IDLE, r.app->console.Busy());
    }
    const uint32_t renames = ycHostFileRenames();
    const size_t calls = Seen().calls.size();
    r.app->screen = SCREEN_QUIT;
    r.Frame(20);
    if (toldBefore) {
      EXPECT_EQ(0, r.instance.running) << "told before: the program ends at once";
    } else {
      EXPECT_EQ(1, r.instance.running);
      EXPECT_EQ(ClassConsole::MODE_MESSAGE, r.app->console.Busy());
      EXPECT_EQ("game.cfg could not be saved:\nthere is no saved game", std::string(r.app->console.message));
      for (int i = 0; i < 98; ++i) r.Frame(20);
      EXPECT_EQ(1, r.instance.running);
      r.Frame(20);  // two seconds of the message line
      EXPECT_EQ(0, r.instance.running);
    }
    EXPECT_EQ(renames + 1, ycHostFileRenames()) << toldBefore << ": saved once";
    EXPECT_EQ(calls, Seen().calls.size()) << "no screen ran after the end was asked";
    ycHostFileReset();
  }
}

// A file whose read fails on the medium is told as unreadable, as any file
// that cannot be read: never moved aside as damaged, never written over.
TEST(GameShell, AFileWhoseReadFailsIsNeverMovedAsideOrWrittenOver) {
  uint8_t good[kGameCfgSize] = {};
  GameCfg_Reset(good, nullptr);
  good[600] = 9;
  ShellRig r;
  InFolder here(r.dir.path());
  ASSERT_TRUE(GameCfg_Save(good, r.cfg.c_str(), r.temp.c_str()));
  const std::string before = ReadFile(r.cfg);
  ycHostFileReset();
  kStorageRead.fail(1, true);
  r.Start();
  ycHostFileReset();
  EXPECT_EQ(1, r.app->configHeld);
  EXPECT_EQ(0, r.app->configKept) << "no whole file this run can keep";
  EXPECT_EQ(0, r.app->config[600]);
  EXPECT_EQ(1u, LogCount("cannot be read"));
  EXPECT_EQ(0u, LogCount("damaged"));
  EXPECT_EQ("game.cfg cannot be read:\nprogress is not saved", NoticeShown(r)) << "told as any file that cannot be read";
  r.app->config[600] = 5;
  r.app->mainData.saveRequest = 1;
  r.Frame(20);
  r.app->OnExit(0);
  EXPECT_EQ(before, ReadFile(r.cfg));
  EXPECT_NE(0, access(r.dir.file("game.cfg.bad").c_str(), F_OK));
  EXPECT_EQ(0u, TempFiles(r.dir.path()));
}

// The first open of a valid "game.cfg" failing with EIO, and the status
// query after it too, once made the game take the file for missing: no
// word, and the defaults saved over the player's progress. Any failed open
// but "no such file" is told as unreadable, and the file kept byte for byte.
TEST(GameShell, DeliberateAFileWhoseOpenFailsIsToldAndNeverWrittenOver) {
  uint8_t good[kGameCfgSize] = {};
  GameCfg_Reset(good, nullptr);
  good[600] = 9;
  for (int32_t error : {EIO, ENXIO, ELOOP, EACCES, ENOMEM})
    for (bool statusFails : {false, true}) {
      const std::string what = std::string(strerror(error)) + (statusFails ? ", and the status query" : "");
      ShellRig r;
      InFolder here(r.dir.path());
      ASSERT_TRUE(GameCfg_Save(good, r.cfg.c_str(), r.temp.c_str())) << what;
      const std::string before = ReadFile(r.cfg);
      r.app->OnInit(0);
      ycHostFileReset();
      ycHostFileFailOpen(1, error);  // the first open of the display's start: game.cfg's
      if (statusFails) ycHostFileFailStatus(1, EIO);
      r.app->OnDisplayInit(0, &r.app->display);
      ycHostFileReset();
      r.app->status = YARV_RUNNING;
      EXPECT_EQ(1, r.app->configHeld) << what;
      EXPECT_EQ(0, r.app->config[600]) << what;
      EXPECT_EQ(1u, LogCount("game.cfg cannot be read: progress is not saved")) << what;
      EXPECT_EQ("game.cfg cannot be read:\nprogress is not saved", NoticeShown(r)) << what;
      r.app->config[600] = 5;
      r.app->mainData.saveRequest = 1;
      r.Frame(20);
      r.app->screen = SCREEN_QUIT;
      r.Frame(20);
      r.app->OnExit(0);
      EXPECT_EQ(before, ReadFile(r.cfg)) << what;
      EXPECT_NE(0, access(r.dir.file("game.cfg.bad").c_str(), F_OK)) << what;
      EXPECT_EQ(0u, TempFiles(r.dir.path())) << what;
    }
}

// Whether "game.cfg" holds a whole earlier game, for the words of a failed
// save's notice: so after a valid file loads or a save goes through; not in
// a fresh folder, after a damaged file was moved aside, or while every save
// fails.
TEST(GameShell, TheGameKnowsWhetherAWholeEarlierFileIsKept) {
  uint8_t good[kGameCfgSize] = {};
  GameCfg_Reset(good, nullptr);
  {
    ShellRig r;
    InFolder here(r.dir.path());
    r.Start();
    EXPECT_EQ(0, r.app->configKept) << "a fresh folder";
    ycHostFileFailRename(1, true);
    EXPECT_FALSE(r.app->SaveCfg());
    ycHostFileReset();
    EXPECT_EQ(0, r.app->configKept) << "the first save failed";
    EXPECT_TRUE(r.app->SaveCfg());
    EXPECT_EQ(1, r.app->configKept);
    ycHostFileFailWrite(1, true);
    EXPECT_FALSE(r.app->SaveCfg());
    ycHostFileReset();
    EXPECT_EQ(1, r.app->configKept) << "the earlier save is kept";
  }
  {
    ShellRig r;
    InFolder here(r.dir.path());
    ASSERT_TRUE(GameCfg_Save(good, r.cfg.c_str(), r.temp.c_str()));
    r.Start();
    EXPECT_EQ(1, r.app->configKept) << "a valid file";
  }
  {
    ShellRig r;
    InFolder here(r.dir.path());
    WriteFile(r.cfg, std::string(100, 'd'));
    r.Start();
    EXPECT_EQ(0, r.app->configKept) << "a damaged file, moved aside";
  }
}

// The start removes the temporary files that games which no longer run left
// in the folder (killed while saving), and leaves a running game's alone.
TEST(GameShell, TheStartRemovesTheLeftoversOfSavesThatNeverFinished) {
  ShellRig r;
  InFolder here(r.dir.path());
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  ASSERT_EQ(ended, waitpid(ended, nullptr, 0));
  WriteFile(r.temp, "older build");
  WriteFile(r.temp + "." + std::to_string(ended), "killed game");
  WriteFile(r.temp + "." + std::to_string(getppid()), "a running game's save");
  r.Start();
  EXPECT_EQ(1u, TempFiles(r.dir.path()));
  EXPECT_EQ(0, access((r.temp + "." + std::to_string(getppid())).c_str(), F_OK));
}

// What may stand at "game.cfg", through a whole run: the start, then a save
// of new progress at the end. Loaded (and saved over), damaged (moved aside,
// then saved anew), unreadable (held: never written over, and told), or
// missing (whatever is there replaced by a new file). Only a name that does
// not exist is missing: a dangling link is, a link loop, a socket, a device
// whose open fails and a link into a folder the user may not search are
// not (these were once replaced). A link is read through but never written
// through: a save replaces the link itself. No file outside the folder
// changes, and nothing is waited on.
enum Outcome { kLoaded, kDamaged, kUnreadable, kRecreated };
// Who can make the case: a device only root; a folder the user may not
// search only someone root's privileges do not let through.
enum Maker { kAnyone, kRootOnly, kUnprivilegedOnly };

struct PlaceCase {
  const char* what;
  std::function<void(const std::string& cfg, const std::string& outside)> make;
  Outcome outcome;
  Maker who = kAnyone;
};

// The folder of the outside that a case may lock, opened again for its removal.
struct Unlocked {
  std::string folder;
  ~Unlocked() { chmod(folder.c_str(), 0700); }
};

std::string RunPlace(const PlaceCase& c) {
  ShellRig r;
  InFolder here(r.dir.path());
  TempDir outside;
  Unlocked unlocked{outside.file("locked")};
  const std::string target = outside.file("elsewhere.cfg");
  WriteFile(outside.file("notes.txt"), "notes");
  c.make(r.cfg, outside.path());
  struct stat placed {};
  lstat(r.cfg.c_str(), &placed);
  const std::string targetBefore = ReadFile(target);
  const bool targetExisted = access(target.c_str(), F_OK) == 0;
  alarm(20);  // a start that waits ends the test here
  r.Start();
  alarm(0);
  const bool loaded = r.app->config[600] == 7;
  if (loaded != (c.outcome == kLoaded)) return "loaded " + std::to_string(loaded);
  if ((r.app->configHeld != 0) != (c.outcome == kUnreadable)) return "held " + std::to_string(r.app->configHeld);
  const bool aside = access(r.dir.file("game.cfg.bad").c_str(), F_OK) == 0;
  if (aside != (c.outcome == kDamaged)) return "moved aside " + std::to_string(aside);
  const uint8_t notice =
      c.outcome == kDamaged ? CFGNOTICE_DAMAGED_KEPT : c.outcome == kUnreadable ? CFGNOTICE_UNREADABLE : CFGNOTICE_NONE;
  if (r.app->configNotice != notice) return "notice " + std::to_string(r.app->configNotice);
  r.app->config[600] = 5;
  r.app->OnExit(0);
  struct stat now {};
  if (lstat(r.cfg.c_str(), &now) != 0) return "nothing at game.cfg";
  if (c.outcome == kUnreadable) {
    if ((now.st_mode & S_IFMT) != (placed.st_mode & S_IFMT) || now.st_ino != placed.st_ino) return "replaced";
  } else {
    if (!S_ISREG(now.st_mode)) return "no file saved";
    uint8_t saved[kGameCfgSize];
    if (GameCfg_Load(saved, r.cfg.c_str(), nullptr) != GAMECFG_LOADED || saved[600] != 5) return "not saved";
  }
  if (ReadFile(target) != targetBefore || (access(target.c_str(), F_OK) == 0) != targetExisted)
    return "the file outside changed";
  if (ReadFile(outside.file("notes.txt")) != "notes") return "notes changed";
  if (TempFiles(r.dir.path()) != 0) return "temporary files left";
  return "";
}

TEST(GameShell, DeliberateWhatStandsAtTheFilesNameDecidesTheRun) {
  uint8_t block[kGameCfgSize] = {};
  GameCfg_Reset(block, nullptr);
  block[600] = 7;
  std::string good, shortFile;
  {
    TempDir scratch;
    ASSERT_TRUE(GameCfg_Save(block, scratch.file("g").c_str(), scratch.file("t").c_str()));
    good = ReadFile(scratch.file("g"));
    shortFile = good.substr(0, 320);
  }
  const auto link = [](const std::string& to, const std::string& at) { EXPECT_EQ(0, symlink(to.c_str(), at.c_str())); };
  const PlaceCase cases[] = {
      {"a file", [&](const std::string& cfg, const std::string&) { WriteFile(cfg, good); }, kLoaded},
      {"a link to a file outside",
       [&](const std::string& cfg, const std::string& out) { WriteFile(out + "/elsewhere.cfg", good), link(out + "/elsewhere.cfg", cfg); },
       kLoaded},
      {"a short file", [&](const std::string& cfg, const std::string&) { WriteFile(cfg, shortFile); }, kDamaged},
      {"a link to a short file outside",
       [&](const std::string& cfg, const std::string& out) {
         WriteFile(out + "/elsewhere.cfg", shortFile), link(out + "/elsewhere.cfg", cfg);
       },
       kDamaged},
      {"a dangling link", [&](const std::string& cfg, const std::string& out) { link(out + "/elsewhere.cfg", cfg); },
       kRecreated},
      {"nothing", [](const std::string&, const std::string&) {}, kRecreated},
      {"a folder", [](const std::string& cfg, const std::string&) { mkdir(cfg.c_str(), 0755); }, kUnreadable},
      {"a FIFO", [](const std::string& cfg, const std::string&) { mkfifo(cfg.c_str(), 0644); }, kUnreadable},
      {"a link to /dev/zero", [&](const std::string& cfg, const std::string&) { link("/dev/zero", cfg); }, kUnreadable},
      {"a link to /dev/null", [&](const std::string& cfg, const std::string&) { link("/dev/null", cfg); }, kUnreadable},
      // Only a name that does not exist is missing: whatever is there and
      // does not open (ELOOP, ENXIO, EACCES) is never replaced.
      {"a link to itself", [&](const std::string& cfg, const std::string&) { link(cfg, cfg); }, kUnreadable},
      {"a link loop through the outside",
       [&](const std::string& cfg, const std::string& out) { link(out + "/elsewhere.cfg", cfg), link(cfg, out + "/elsewhere.cfg"); },
       kUnreadable},
      {"a socket", [](const std::string& cfg, const std::string&) { EXPECT_TRUE(MakeSocket(cfg)); },
       kUnreadable},
      // A device that no driver answers: its open fails (ENXIO).
      {"a device whose open fails",
       [](const std::string& cfg, const std::string&) {
         EXPECT_EQ(0, mknod(cfg.c_str(), S_IFCHR | 0666, makedev(240, 7)));
       },
       kUnreadable, kRootOnly},
      {"a link to a file in a folder the user may not search",
       [&](const std::string& cfg, const std::string& out) {
         EXPECT_EQ(0, mkdir((out + "/locked").c_str(), 0700));
         WriteFile(out + "/locked/game.cfg", good);
         link(out + "/locked/game.cfg", cfg);
         EXPECT_EQ(0, chmod((out + "/locked").c_str(), 0));
       },
       kUnreadable, kUnprivilegedOnly},
  };
  bool devices = false;
  if (geteuid() == 0) {
    TempDir scratch;
    devices = mknod(scratch.file("device").c_str(), S_IFCHR | 0666, makedev(240, 7)) == 0;
  }
  for (const PlaceCase& c : cases) {
    if (c.who == kRootOnly && !devices) {
      std::printf("skipped \"%s\": no device can be made here (mknod needs root)\n", c.what);
      continue;
    }
    if (c.who != kUnprivilegedOnly) {
      EXPECT_EQ("", RunPlace(c)) << c.what;
    }
  }
  // The same as a user without privileges.
  const int failed = RunUnprivileged([&] {
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
      if (cases[i].who == kRootOnly) continue;
      const std::string why = RunPlace(cases[i]);
      if (!why.empty()) {
        std::fprintf(stderr, "unprivileged, %s: %s\n", cases[i].what, why.c_str());
        return static_cast<int>(i + 1);
      }
    }
    return 0;
  });
  EXPECT_EQ(0, failed) << "the case that failed, from 1; " << kUnprivilegedNoDrop << " no unprivileged user";
}

}  // namespace
