// "game.cfg": the sums against their formula, the defaults, load and save
// through real files, damaged, short and unreadable files, a save
// interrupted between writing and renaming, and saves failing at every
// write, flush, sync, close and rename.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/records/yinputrecords.h"
#include "framework/ymod_input.h"
#include "game/gamecfg.h"
#include "platform/host.h"
#include "tests/game/storage_faults.h"
#include "tests/game/unprivileged.h"
#include "tests/support/temp_dir.h"

namespace {

using Block = std::vector<uint8_t>;

// The sums written out from their definition, reading a file image.
void ReferenceSums(const std::string& bytes, uint32_t& a, uint32_t& b) {
  a = b = 0;
  for (size_t i = 0; i < 640; ++i) {
    const uint32_t v = (i >= 140 && i < 148) ? 0 : static_cast<uint8_t>(bytes[i]);
    a += ((v * 13) & 0x1FF) + 11;
    b += (v & 127) + 34;
  }
}

uint32_t Le32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
  return v;
}

// The temporary file this process's saves write.
std::string OwnTemp(const std::string& tempPath) { return tempPath + "." + std::to_string(getpid()); }

YBUTTONLIST Buttons() {
  YBUTTONLIST list{};
  list.keyUp = 1;
  list.keyDown = 5;
  list.keyLeft = 3;
  list.keyRight = 7;
  return list;
}

TEST(GameCfgSums, AllZeroBlock) {
  Block cfg(640, 0);
  uint32_t a, b;
  GameCfg_Sums(cfg.data(), a, b);
  EXPECT_EQ(7040u, a);
  EXPECT_EQ(21760u, b);
}

TEST(GameCfgSums, AllFFBlockCountsTheSumFieldsAsZero) {
  Block cfg(640, 0xFF);
  uint32_t a, b;
  GameCfg_Sums(cfg.data(), a, b);
  // 632 bytes of 0xFF: (243 + 11) and (127 + 34) each; 8 zeros: 11 and 34.
  EXPECT_EQ(632u * 254 + 8 * 11, a);
  EXPECT_EQ(632u * 161 + 8 * 34, b);
}

TEST(GameCfgReset, WritesTheDefaultTable) {
  Block cfg(640, 0xAB);
  const YBUTTONLIST buttons = Buttons();
  GameCfg_Reset(cfg.data(), &buttons);
  const struct {
    uint32_t offset, value;
  } words[] = {{100, 16}, {104, 14}, {108, 9},    {112, 10},   {116, 11},   {120, 12},   {124, 1},
               {128, 5},  {132, 3},  {136, 7},    {512, 2500}, {516, 2000}, {520, 1500}, {524, 1000},
               {528, 500}, {532, 2500}, {548, 500}, {552, 1000}, {568, 1000}, {312, 0},  {508, 0}};
  for (const auto& w : words) EXPECT_EQ(w.value, GameCfg_Get32(cfg.data(), w.offset)) << w.offset;
  EXPECT_EQ(24, cfg[148]);
  EXPECT_EQ(24, cfg[149]);
  EXPECT_EQ(0, cfg[150]);
  for (uint32_t i = 0; i < 5; ++i) {
    char name[17];
    GameCfg_Name(cfg.data(), false, i, name);
    EXPECT_EQ("Player " + std::to_string(i + 1), std::string(name));
    GameCfg_Name(cfg.data(), true, i, name);
    EXPECT_EQ("Player " + std::to_string(i + 1), std::string(name));
  }
  for (uint32_t i = 572; i < 639; ++i) EXPECT_EQ(0, cfg[i]) << i;
  // Reserved bytes: 0, 18 and 82 zeroed, the rest kept; sums kept.
  EXPECT_EQ(0, cfg[0]);
  EXPECT_EQ(0, cfg[18]);
  EXPECT_EQ(0, cfg[82]);
  EXPECT_EQ(0xAB, cfg[1]);
  EXPECT_EQ(0xAB, cfg[99]);
  EXPECT_EQ(0xABABABABu, GameCfg_Get32(cfg.data(), 140));
  EXPECT_EQ(0xAB, cfg[311]);
  EXPECT_EQ(0xAB, cfg[639]);
}

TEST(GameCfgFile, SavedDefaultsLoadBackUnchanged) {
  TempDir dir;
  const YBUTTONLIST buttons = Buttons();
  Block cfg(640, 0);
  GameCfg_Reset(cfg.data(), &buttons);
  cfg[600] = 7;  // some progress
  GameCfg_Set32(cfg.data(), 320, 12345);
  ASSERT_TRUE(GameCfg_Save(cfg.data(), dir.file("game.cfg").c_str(), dir.file("game.cfg.new").c_str()));
  const std::string bytes = ReadFile(dir.file("game.cfg"));
  ASSERT_EQ(640u, bytes.size());
  EXPECT_EQ(0, std::memcmp(bytes.data(), cfg.data(), 640));
  uint32_t a, b;
  ReferenceSums(bytes, a, b);
  EXPECT_EQ(a, Le32(bytes, 140));
  EXPECT_EQ(b, Le32(bytes, 144));
  EXPECT_EQ(-1, access(dir.file("game.cfg.new").c_str(), F_OK));
  EXPECT_EQ(-1, access(OwnTemp(dir.file("game.cfg.new")).c_str(), F_OK));

  Block loaded(640, 0);
  GameCfg_Load(loaded.data(), dir.file("game.cfg").c_str(), &buttons);
  EXPECT_EQ(7, loaded[600]);
  EXPECT_EQ(12345u, GameCfg_Get32(loaded.data(), 320));
  // The sum fields stay zero in memory until the next save.
  EXPECT_EQ(0u, GameCfg_Get32(loaded.data(), 140));
  EXPECT_EQ(0u, GameCfg_Get32(loaded.data(), 144));
  for (uint32_t i = 0; i < 640; ++i)
    if (i < 140 || i >= 148) {
      EXPECT_EQ(cfg[i], loaded[i]) << i;
    }
}

TEST(GameCfgFile, DamagedShortOrMissingFilesGiveDefaults) {
  TempDir dir;
  const YBUTTONLIST buttons = Buttons();
  Block good(640, 0);
  GameCfg_Reset(good.data(), &buttons);
  good[600] = 9;
  ASSERT_TRUE(GameCfg_Save(good.data(), dir.file("good").c_str(), dir.file("tmp").c_str()));
  const std::string image = ReadFile(dir.file("good"));

  std::vector<std::pair<std::string, std::string>> cases;
  for (size_t at : {0u, 99u, 139u, 140u, 147u, 148u, 311u, 600u, 639u}) {
    std::string flipped = image;
    flipped[at] = static_cast<char>(flipped[at] ^ 0x01);
    cases.push_back({"flipped byte " + std::to_string(at), flipped});
  }
  cases.push_back({"short", image.substr(0, 639)});
  cases.push_back({"empty", ""});
  cases.push_back({"zeros", std::string(640, '\0')});
  for (const auto& c : cases) {
    WriteFile(dir.file("game.cfg"), c.second);
    Block cfg(640, 0);
    EXPECT_EQ(GAMECFG_DAMAGED, GameCfg_Load(cfg.data(), dir.file("game.cfg").c_str(), &buttons)) << c.first;
    EXPECT_EQ(0, cfg[600]) << c.first;
    EXPECT_EQ(16u, GameCfg_Get32(cfg.data(), 100)) << c.first;
    EXPECT_EQ(1u, GameCfg_Get32(cfg.data(), 124)) << c.first;
  }

  Block cfg(640, 0);
  EXPECT_EQ(GAMECFG_MISSING, GameCfg_Load(cfg.data(), dir.file("missing").c_str(), &buttons));
  EXPECT_EQ(2500u, GameCfg_Get32(cfg.data(), 512));

  // Bytes after the block do not matter.
  WriteFile(dir.file("game.cfg"), image + "trailing");
  EXPECT_EQ(GAMECFG_LOADED, GameCfg_Load(cfg.data(), dir.file("game.cfg").c_str(), &buttons));
  EXPECT_EQ(9, cfg[600]);

  // Something there that is no file: it cannot be read, and is not missing.
  ASSERT_EQ(0, mkdir(dir.file("folder").c_str(), 0755));
  cfg[600] = 5;
  EXPECT_EQ(GAMECFG_UNREADABLE, GameCfg_Load(cfg.data(), dir.file("folder").c_str(), &buttons));
  EXPECT_EQ(0, cfg[600]);
}

// The file is only ever read when loading: opened for reading and writing,
// a read-only medium or file would give the defaults. A file that cannot be
// read at all (mode 000) is told apart from a missing one, so that the game
// never saves over it. Root reads either, so both run as an unprivileged user.
TEST(GameCfgFile, DeliberateReadOnlyFileLoads) {
  TempDir dir;
  ASSERT_EQ(0, chmod(dir.path().c_str(), 0755));
  const YBUTTONLIST buttons = Buttons();
  Block good(640, 0);
  GameCfg_Reset(good.data(), &buttons);
  good[577] = 3;
  const std::string readOnly = dir.file("game.cfg"), unreadable = dir.file("locked.cfg");
  ASSERT_TRUE(GameCfg_Save(good.data(), readOnly.c_str(), dir.file("tmp").c_str()));
  ASSERT_TRUE(GameCfg_Save(good.data(), unreadable.c_str(), dir.file("tmp").c_str()));
  ASSERT_EQ(0, chmod(readOnly.c_str(), 0444));
  ASSERT_EQ(0, chmod(unreadable.c_str(), 0000));
  const int result = RunUnprivileged([&] {
    if (access(unreadable.c_str(), R_OK) == 0) return 1;  // not what the case needs
    Block cfg(640, 0);
    if (GameCfg_Load(cfg.data(), readOnly.c_str(), &buttons) != GAMECFG_LOADED || cfg[577] != 3) return 2;
    if (GameCfg_Load(cfg.data(), unreadable.c_str(), &buttons) != GAMECFG_UNREADABLE) return 3;
    if (cfg[577] != 0 || GameCfg_Get32(cfg.data(), 512) != 2500) return 4;  // the defaults
    return 0;
  });
  EXPECT_EQ(0, result) << "1 the locked file reads, 2 the read-only file did not load, 3 the locked file was not "
                          "unreadable, 4 no defaults; "
                       << kUnprivilegedNoDrop << " no unprivileged user";
  EXPECT_EQ(ReadFile(readOnly), ReadFile(unreadable)) << "loading changes neither";
}

TEST(GameCfgFile, ADamagedFileIsKeptAsideOverAnOlderCopy) {
  TempDir dir;
  const std::string path = dir.file("game.cfg"), bad = dir.file("game.cfg.bad");
  WriteFile(path, std::string(639, 'd'));
  WriteFile(bad, "older");
  EXPECT_TRUE(GameCfg_KeepDamaged(path.c_str(), bad.c_str()));
  EXPECT_EQ(std::string(639, 'd'), ReadFile(bad));
  EXPECT_EQ(-1, access(path.c_str(), F_OK));
  // Nothing to move (or no way to): false, nothing touched.
  EXPECT_FALSE(GameCfg_KeepDamaged(path.c_str(), bad.c_str()));
  EXPECT_EQ(std::string(639, 'd'), ReadFile(bad));
}

// Saves write a temporary file, close it (durably) and rename it over the
// old one: rewriting the file in place loses the player's progress when the
// power goes half-way.
TEST(GameCfgFile, DeliberateInterruptedSaveLeavesTheOldFileWhole) {
  TempDir dir;
  const YBUTTONLIST buttons = Buttons();
  const std::string path = dir.file("game.cfg"), temp = dir.file("game.cfg.new");
  Block cfg(640, 0);
  GameCfg_Reset(cfg.data(), &buttons);
  cfg[580] = 1;
  ASSERT_TRUE(GameCfg_Save(cfg.data(), path.c_str(), temp.c_str()));
  const std::string before = ReadFile(path);

  // Killed after writing the new block, before the rename.
  cfg[580] = 2;
  ASSERT_TRUE(GameCfg_WriteTemp(cfg.data(), temp.c_str()));
  EXPECT_EQ(before, ReadFile(path));
  Block loaded(640, 0);
  GameCfg_Load(loaded.data(), path.c_str(), &buttons);
  EXPECT_EQ(1, loaded[580]);

  // Killed half-way through writing the temporary file: the same.
  WriteFile(OwnTemp(temp), std::string(100, 'x'));
  GameCfg_Load(loaded.data(), path.c_str(), &buttons);
  EXPECT_EQ(1, loaded[580]);

  // The next save goes through over the leftover.
  loaded[580] = 3;
  ASSERT_TRUE(GameCfg_Save(loaded.data(), path.c_str(), temp.c_str()));
  GameCfg_Load(cfg.data(), path.c_str(), &buttons);
  EXPECT_EQ(3, cfg[580]);
}

// A full disk once turned a good file into 0 bytes: the 640 bytes only left
// the buffer at the close, whose failure went unseen, and the empty
// temporary file was renamed into place. Every step of a save is checked now.
TEST(GameCfgFile, ASaveFailingAtAnyStepKeepsTheOldFileByteForByte) {
  TempDir dir;
  const std::string path = dir.file("game.cfg"), temp = dir.file("game.cfg.new");
  Block old(640, 0);
  GameCfg_Reset(old.data(), nullptr);
  old[600] = 7;
  ASSERT_TRUE(GameCfg_Save(old.data(), path.c_str(), temp.c_str()));
  const std::string before = ReadFile(path);
  Block changed = old;
  changed[600] = 8;

  for (bool existing : {true, false}) {
    const auto save = [&] {
      if (existing)
        WriteFile(path, before);
      else
        unlink(path.c_str());
      Block cfg = changed;
      return GameCfg_Save(cfg.data(), path.c_str(), temp.c_str());
    };
    ycHostFileReset();
    ASSERT_TRUE(save());
    uint32_t counts[5];
    for (size_t k = 0; k < 5; ++k) counts[k] = kStorageCalls[k].count();
    for (size_t k = 0; k < 5; ++k) {
      EXPECT_GE(counts[k], 1u) << kStorageCalls[k].name;
      for (uint32_t n = 1; n <= counts[k]; ++n)
        for (bool every : {false, true}) {
          const std::string what = std::string(kStorageCalls[k].name) + " " + std::to_string(n) +
                                   (every ? " and after" : "") + (existing ? "" : ", no file before");
          ycHostFileReset();
          kStorageCalls[k].fail(n, every);
          EXPECT_FALSE(save()) << what;
          ycHostFileReset();
          if (existing)
            EXPECT_EQ(before, ReadFile(path)) << what;
          else
            EXPECT_NE(0, access(path.c_str(), F_OK)) << what;
          EXPECT_NE(0, access(OwnTemp(temp).c_str(), F_OK)) << what << ": the temporary file is removed";
        }
    }
  }
  ycHostFileReset();
  Block loaded(640, 0);
  ASSERT_TRUE(GameCfg_Save(changed.data(), path.c_str(), temp.c_str()));
  EXPECT_EQ(GAMECFG_LOADED, GameCfg_Load(loaded.data(), path.c_str(), nullptr));
  EXPECT_EQ(8, loaded[600]);
}

TEST(GameCfgFile, UnwritablePlaceFailsQuietly) {
  TempDir dir;
  Block cfg(640, 0);
  GameCfg_Reset(cfg.data(), nullptr);
  const std::string path = dir.file("no/such/folder/game.cfg");
  EXPECT_FALSE(GameCfg_Save(cfg.data(), path.c_str(), (path + ".new").c_str()));
  WriteFile(dir.file("game.cfg"), "old");
  // A temporary file that cannot be renamed into place is removed.
  WriteFile(OwnTemp(dir.file("t")), "x");
  EXPECT_FALSE(GameCfg_Commit(dir.file("missing-folder/game.cfg").c_str(), dir.file("t").c_str()));
  EXPECT_EQ(-1, access(OwnTemp(dir.file("t")).c_str(), F_OK));
  EXPECT_EQ("old", ReadFile(dir.file("game.cfg")));
}

// A name of 16 characters has no terminator in its field: reading on would
// run into the next name (or past the tables).
TEST(GameCfgNames, DeliberateSixteenCharactersWithoutTerminatorAreCut) {
  Block cfg(640, 0);
  GameCfg_Reset(cfg.data(), nullptr);
  std::memset(cfg.data() + 151 + 16 * 4, 'Z', 16);  // runs into the next table
  std::memset(cfg.data() + 231, 'Q', 16);
  char name[17];
  GameCfg_Name(cfg.data(), false, 4, name);
  EXPECT_EQ(std::string(16, 'Z'), name);
  GameCfg_Name(cfg.data(), true, 0, name);
  EXPECT_EQ(std::string(16, 'Q'), name);
  GameCfg_Name(cfg.data(), true, 5, name);
  EXPECT_EQ(std::string(), name);
}

TEST(GameCfgKeys, AssignmentSwapsWithTheSlotThatHeldTheKey) {
  // Fire, Jump, Pause, Weapon, Jump left, Jump right, Up, Down, Left, Right.
  uint32_t keys[10] = {16, 14, 9, 10, 11, 12, 1, 5, 3, 7};
  GameCfg_SetKey(keys, 0, 14);  // Fire takes Jump's key
  EXPECT_EQ(14u, keys[0]);
  EXPECT_EQ(16u, keys[1]);
  GameCfg_SetKey(keys, 2, 28);  // a free key: nothing else moves
  const uint32_t expected[10] = {14, 16, 28, 10, 11, 12, 1, 5, 3, 7};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(expected[i], keys[i]) << i;
  GameCfg_SetKey(keys, 3, 10);  // its own key: unchanged
  EXPECT_EQ(10u, keys[3]);
  GameCfg_SetKey(keys, 10, 1);  // no such slot
  for (int i = 0; i < 10; ++i) EXPECT_EQ(i == 3 ? 10u : expected[i], keys[i]) << i;
}

TEST(GameCfgKeys, MappingTableGivesJumpLeftAsLeftAndJump) {
  std::vector<std::pair<int, int>> table;
  for (const auto& m : kGameCfgKeyMappingTable) table.push_back({m.action, m.offset});
  const std::vector<std::pair<int, int>> expected = {{0, 124}, {1, 128}, {2, 132}, {2, 116}, {3, 136}, {3, 120},
                                                     {4, 100}, {5, 104}, {5, 116}, {5, 120}, {6, 112}, {7, 108}};
  EXPECT_EQ(expected, table);
}

TEST(GameCfgKeys, StoredKeysBecomeTheMenusInputActions) {
  uint8_t cfg[kGameCfgSize] = {};
  const YBUTTONLIST buttons = Buttons();
  GameCfg_Reset(cfg, &buttons);
  ClassYInput input;
  input.AddKeyMapping(3, 30);   // an old mapping of action 3: goes
  input.AddKeyMapping(9, 31);   // another action: stays
  input.AddKeyMapping(0xA0, 1);
  GameCfg_UpdateKeyMappings(cfg, &input);
  EXPECT_FALSE(input.MappedTo(3, 30));
  EXPECT_TRUE(input.MappedTo(9, 31));
  EXPECT_TRUE(input.MappedTo(0xA0, 1));
  const struct {
    uint8_t action;
    uint32_t key;
  } mapped[] = {{0, 1}, {1, 5}, {2, 3}, {2, 11}, {3, 7}, {3, 12}, {4, 16}, {5, 14}, {5, 11}, {5, 12}, {6, 10}, {7, 9}};
  for (const auto& m : mapped) EXPECT_TRUE(input.MappedTo(m.action, m.key)) << int(m.action) << " " << m.key;
  EXPECT_FALSE(input.MappedTo(4, 14));
  // Pressing Jump left holds left and jump.
  input.OnKeyDown(11);
  EXPECT_EQ(1u, input.KeyHold(2));
  EXPECT_EQ(1u, input.KeyHold(5));
  EXPECT_EQ(0u, input.KeyHold(3));
}

TEST(GameCfgVolume, StepsOfEightClampedAtTheEnds) {
  const struct {
    uint8_t from, up, down;
  } cases[] = {{60, 64, 52}, {5, 13, 0}, {64, 64, 56}, {0, 8, 0}, {8, 16, 0}, {9, 17, 1}, {200, 64, 192}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.up, GameCfg_VolumeUp(c.from)) << int(c.from);
    EXPECT_EQ(c.down, GameCfg_VolumeDown(c.from)) << int(c.from);
  }
}

}  // namespace
