// High scores: the score codes against values worked out by hand from the
// bit layout, their round trip and refusals; a finished game entered into
// its table (equal totals, the top place, the cap on totals); the name typed
// through the console and shown in the window; names that fill all 16 bytes.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/title_rig.h"

namespace {

constexpr const char* kLayout = ClassTitle::kScoreLayout;
constexpr uint32_t kKey = ClassTitle::kScoreKey;

std::string Encode(uint32_t table, uint32_t score) {
  char out[32] = "unchanged";
  EXPECT_EQ(1u, ClassTitle::EncodeHighscore(kLayout, kKey, table, score, out));
  return out;
}

TEST(ScoreCodes, MatchTheValuesWorkedOutFromTheLayout) {
  struct Case {
    uint32_t table, score;
    const char* code;
  };
  const Case cases[] = {
      {0, 0, "879B8AC57C"},       {0, 2500, "878BDF7074"},    {0, 9999999, "AB803C8769"},
      {1, 2500, "4D0E1FCA94"},    {1, 9999999, "EBCA6A7447"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.code, Encode(c.table, c.score)) << c.table << " " << c.score;
}

TEST(ScoreCodes, DecodeInvertsEncodeOverEveryTableAndASpreadOfScores) {
  const uint32_t scores[] = {0, 1, 2, 3, 499, 500, 2500, 65535, 65536, 1u << 20, 9999999, (1u << 24) - 1};
  for (uint32_t table = 0; table < 2; ++table)
    for (uint32_t score : scores) {
      const std::string code = Encode(table, score);
      ASSERT_EQ(10u, code.size());
      uint32_t t = 99, s = 99;
      EXPECT_EQ(1u, ClassTitle::DecodeHighscore(kLayout, kKey, &t, &s, code.c_str())) << code;
      EXPECT_EQ(table, t);
      EXPECT_EQ(score, s);
    }
}

TEST(ScoreCodes, BlanksAndCaseOfTheLayoutDoNotMatter) {
  const char* spaced = "u c t s C S S S c s s c s s c s s s c s c s s c s s s c c s s c s s s c s s c c";
  char out[32];
  ASSERT_EQ(1u, ClassTitle::EncodeHighscore(spaced, kKey, 1, 2500, out));
  EXPECT_STREQ("4D0E1FCA94", out);
}

TEST(ScoreCodes, TheTablesDifferInTheTableBitAndTheKey) {
  // The first digit carries the letters u, c, t, s: bit 2 is the table.
  const std::string normal = Encode(0, 2500), instant = Encode(1, 2500);
  EXPECT_NE(normal, instant);
  auto nibble = [](char d) { return d <= '9' ? d - '0' : d - 'A' + 10; };
  EXPECT_EQ(0, nibble(normal[0]) & 4);
  EXPECT_EQ(4, nibble(instant[0]) & 4);
  // Only the table bit turned: the key no longer matches, so the check fails.
  std::string flipped = normal;
  flipped[0] = "0123456789ABCDEF"[nibble(normal[0]) ^ 4];
  EXPECT_EQ(0u, ClassTitle::DecodeHighscore(kLayout, kKey, nullptr, nullptr, flipped.c_str()));
}

TEST(ScoreCodes, ChangedCheckBitsAreRefusedAndTheUnusedBitIsIgnored) {
  // The check covers the low 14 bits of its sum only: a changed score bit
  // can slip through where it moves the sum by a multiple of 2^14, but a
  // changed check bit never does.
  const std::string layout = "uctscssscsscsscssscscsscssscc" "sscssscsscc";
  const std::string code = Encode(0, 123456);
  for (uint32_t bit = 0; bit < 40; ++bit) {
    if (layout[bit] != 'c' && layout[bit] != 'u') continue;
    std::string damaged = code;
    const char d = damaged[bit / 4];
    const int v = (d <= '9' ? d - '0' : d - 'A' + 10) ^ (1 << (bit % 4));
    damaged[bit / 4] = "0123456789ABCDEF"[v];
    uint32_t t = 9, s = 9;
    const uint32_t ok = ClassTitle::DecodeHighscore(kLayout, kKey, &t, &s, damaged.c_str());
    EXPECT_EQ(layout[bit] == 'u' ? 1u : 0u, ok) << "bit " << bit;
    EXPECT_EQ(123456u, s);
  }
}

TEST(ScoreCodes, ScoresBeyondTheLayoutAndUnusableLayoutsMakeNoCode) {
  char out[32] = "kept";
  EXPECT_EQ(0u, ClassTitle::EncodeHighscore(kLayout, kKey, 0, 1u << 24, out));
  EXPECT_STREQ("kept", out);
  // No 's' letter: nothing to divide by; no crash, no code.
  EXPECT_EQ(0u, ClassTitle::EncodeHighscore("uCTCC", kKey, 0, 0, out));
  EXPECT_EQ(0u, ClassTitle::EncodeHighscore("", kKey, 0, 0, out));
  EXPECT_EQ(0u, ClassTitle::EncodeHighscore(nullptr, kKey, 0, 0, out));
  // More 's' letters than 32-bit words carry.
  EXPECT_EQ(0u, ClassTitle::EncodeHighscore(std::string(33, 's').c_str(), kKey, 0, 0, out));
  EXPECT_STREQ("kept", out);
  // 32 of them are fine, and so is a layout of one 's'.
  ASSERT_EQ(1u, ClassTitle::EncodeHighscore(std::string(32, 's').c_str(), kKey, 0, 0xFFFFFFFFu, out));
  uint32_t t, s;
  EXPECT_EQ(1u, ClassTitle::DecodeHighscore(std::string(32, 's').c_str(), kKey, &t, &s, out));
  EXPECT_EQ(0xFFFFFFFFu, s);
  for (uint32_t score = 0; score < 2; ++score) {
    ASSERT_EQ(1u, ClassTitle::EncodeHighscore("s", kKey, 0, score, out));
    EXPECT_EQ(1u, ClassTitle::DecodeHighscore("s", kKey, &t, &s, out));
    EXPECT_EQ(score, s);
  }
}

TEST(ScoreCodes, ShortOrDamagedCodesAreRefusedWithoutReadingPastThem) {
  const std::string code = Encode(0, 2500);
  uint32_t t = 7, s = 7;
  // A code one digit short, held in a buffer of exactly its size: the
  // sanitizer would see a read of the missing digit.
  const std::string shortCode = code.substr(0, 9);
  std::vector<char> exact(shortCode.begin(), shortCode.end());
  exact.push_back(0);
  EXPECT_EQ(0u, ClassTitle::DecodeHighscore(kLayout, kKey, &t, &s, exact.data()));
  EXPECT_EQ(0u, ClassTitle::DecodeHighscore(kLayout, kKey, &t, &s, ""));
  EXPECT_EQ(0u, ClassTitle::DecodeHighscore(kLayout, kKey, &t, &s, nullptr));
  std::string lower = code;
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
  ASSERT_NE(lower, code);
  EXPECT_EQ(0u, ClassTitle::DecodeHighscore(kLayout, kKey, &t, &s, lower.c_str()));
  EXPECT_EQ(0u, ClassTitle::DecodeHighscore(kLayout, kKey, &t, &s, "879B8AC5-C"));
  EXPECT_EQ(7u, t);  // untouched by refused codes
  // The code itself is read only.
  const std::string before = code;
  ASSERT_EQ(1u, ClassTitle::DecodeHighscore(kLayout, kKey, &t, &s, code.c_str()));
  EXPECT_EQ(before, code);
}

// --- A finished game ---------------------------------------------------------------------

struct Ended : TitleRig {
  // Ends a game of the type with the level and carried scores.
  void End(uint8_t type, uint32_t score, uint32_t carry) {
    player.gameType = type;
    player.score = score;
    player.carryScore = carry;
    screen = SCREEN_TITLE;
    message = MSG_LEVEL;
    Settle();
  }
  uint32_t Score(uint32_t table, uint32_t e) {
    return GameCfg_Get32(config, (table == 0 ? CFG_HIGH_SCORES : CFG_INSTANT_SCORES) + 4 * e);
  }
  std::string Name(uint32_t table, uint32_t e) {
    char name[kGameCfgNameBytes + 1];
    GameCfg_Name(config, table != 0, e, name);
    return name;
  }
  // Types the text as a device keyboard would; the name entry takes one
  // character a frame.
  void Type(const std::string& text) {
    for (char c : text) input.PutChar(static_cast<char16_t>(static_cast<uint8_t>(c)), 0);
    Frame();
    for (int i = 0; i < 80 && console.QueueLength() > 0; ++i) Frame();
    Frame();
  }
};

TEST(HighScores, AnEqualTotalGoesBelowAndATopTotalMovesEveryEntryDown) {
  Ended rig;
  rig.End(GAME_ADVENTURE, 1000, 500);  // 1500 ties entry 2
  EXPECT_EQ(ClassTitle::MENU_HIGHSCORES, rig.title.menu);
  EXPECT_EQ(ClassTitle::VIEW_NEW_ENTRY + 3, rig.title.row);
  EXPECT_EQ(1500u, rig.Score(0, 2));
  EXPECT_EQ(1500u, rig.Score(0, 3));
  EXPECT_EQ("Player 3", rig.Name(0, 2));
  EXPECT_EQ("", rig.Name(0, 3));
  EXPECT_EQ("Player 4", rig.Name(0, 4));
  EXPECT_EQ(ClassConsole::MODE_INPUT, rig.console.Busy());  // the name entry is open
  rig.Type("\r");
  EXPECT_EQ("...", rig.Name(0, 3));

  Ended top;
  top.End(GAME_INSTANT, 7000, 0);
  EXPECT_EQ(ClassTitle::VIEW_NEW_ENTRY + 5, top.title.row);
  const uint32_t expect[5] = {7000, 2500, 2000, 1500, 1000};
  for (uint32_t e = 0; e < 5; ++e) EXPECT_EQ(expect[e], top.Score(1, e));
  EXPECT_EQ("Player 4", top.Name(1, 4));  // the old fifth place is gone
  EXPECT_EQ(2500u, top.Score(0, 0));      // the other table is left alone
}

TEST(HighScores, ATotalThatBeatsNothingGoesToTheMainMenuOnItsGamesRow) {
  Ended rig;
  rig.End(GAME_INSTANT, 500, 0);  // equal to the last entry: not enough
  EXPECT_EQ(ClassTitle::MENU_MAIN, rig.title.menu);
  EXPECT_EQ(1, rig.title.row);
  EXPECT_EQ(ClassConsole::MODE_IDLE, rig.console.Busy());
  EXPECT_EQ(500u, rig.Score(1, 4));
  EXPECT_EQ(1u, rig.audio.sound.MusicPlaying());
}

TEST(HighScores, TotalsStopAt9999999AlsoWhereTheSumWouldWrap) {
  Ended rig;
  rig.End(GAME_INSTANT, 9000000, 9000000);
  EXPECT_EQ(9999999u, rig.player.carryScore);
  EXPECT_EQ(9999999u, rig.Score(1, 0));
  Ended wrap;
  wrap.End(GAME_ADVENTURE, 0xFFFFFFF0u, 0x20);  // 32-bit sum: 16
  EXPECT_EQ(9999999u, wrap.player.carryScore);
  EXPECT_EQ(9999999u, wrap.Score(0, 0));
}

TEST(HighScores, TheNameTakesEightCharactersBackspaceAndClear) {
  Ended rig;
  rig.End(GAME_ADVENTURE, 3000, 0);
  ASSERT_EQ(ClassConsole::MODE_INPUT, rig.console.Busy());
  rig.Type("\b");  // backspace on an empty name
  EXPECT_EQ("", rig.Name(0, 0));
  rig.Type("ABCDEFGHI");  // the ninth is ignored
  EXPECT_EQ("ABCDEFGH", rig.Name(0, 0));
  rig.Type("\b\b");
  EXPECT_EQ("ABCDEF", rig.Name(0, 0));
  rig.Type("\t");  // clears
  EXPECT_EQ("", rig.Name(0, 0));
  rig.Type("Vo");
  rig.Type("\r");
  EXPECT_EQ("Vo", rig.Name(0, 0));
  EXPECT_EQ(0, rig.title.row);  // back to the table view, then the main menu
  rig.Settle();
  EXPECT_EQ(ClassTitle::MENU_MAIN, rig.title.menu);
  EXPECT_EQ(0, rig.title.row);
}

// Deliberate: the name entry asks for a save as it ends. Saving only
// on leaving the options or the high-score tables and at the
// program's end, which a console switched off never reaches: the new high
// score would be lost.
TEST(HighScores, DeliberateAnEnteredNameIsSavedAtOnce) {
  Ended rig;
  rig.End(GAME_ADVENTURE, 3000, 0);
  ASSERT_EQ(ClassConsole::MODE_INPUT, rig.console.Busy());
  rig.Type("Vo");
  rig.Type("\r");
  rig.Settle();
  EXPECT_GE(rig.saves, 1u);
  uint8_t stored[kGameCfgSize];
  GameCfg_Load(stored, rig.cfgPath.c_str(), &rig.buttons);
  EXPECT_EQ(0, std::memcmp(stored + CFG_NAMES, "Vo\0", 3));
  EXPECT_EQ(3000u, GameCfg_Get32(stored, CFG_HIGH_SCORES));
}

TEST(HighScores, EscapeStoresDotsEvenAfterTyping) {
  for (const char* escape : {"\x1b", "\x07"}) {
    Ended rig;
    rig.End(GAME_ADVENTURE, 3000, 0);
    rig.Type("Abc");
    rig.Type(escape);
    EXPECT_EQ("...", rig.Name(0, 0)) << int(escape[0]);
    EXPECT_NE(ClassConsole::MODE_INPUT, rig.console.Busy());
  }
}

TEST(HighScores, ANameTypedOnTheOnScreenKeyboardIsEnteredAndShown) {
  Ended rig;
  rig.End(GAME_INSTANT, 4321, 0);
  ASSERT_EQ(ClassConsole::MODE_INPUT, rig.console.Busy());
  // From Esc (row 0, column 0): down to Tab, right to 'q', type it; Shift
  // and 'w'; then right along to Backspace, down twice to Enter.
  rig.Press(KEY_DOWN);
  rig.Press(KEY_RIGHT);
  rig.Press(KEY_B);
  rig.Press(KEY_DOWN);  // Caps
  rig.Press(KEY_DOWN);  // Shift
  rig.Press(KEY_B);
  rig.Press(KEY_UP);
  rig.Press(KEY_UP);     // 'q'
  rig.Press(KEY_RIGHT);  // 'w'
  rig.Press(KEY_B);
  EXPECT_EQ("qW", rig.Name(1, 0));
  rig.Press(KEY_DOWN);  // 'a'
  for (int i = 0; i < 12 && rig.console.cursorColumn < 22; ++i) rig.Press(KEY_RIGHT);
  ASSERT_EQ(2, rig.console.cursorRow);
  ASSERT_EQ(22, rig.console.cursorColumn);  // Enter
  rig.Press(KEY_B);
  EXPECT_EQ("qW", rig.Name(1, 0));
  rig.Settle();
  EXPECT_EQ(ClassTitle::MENU_MAIN, rig.title.menu);
  EXPECT_EQ(1, rig.title.row);  // the instant games' row

  // High scores, then right to the instant table: the name and score are there.
  rig.ChooseRow(5);
  ASSERT_EQ(ClassTitle::MENU_HIGHSCORES, rig.title.menu);
  rig.Press(KEY_RIGHT);
  ASSERT_EQ(ClassTitle::VIEW_INSTANT, rig.title.row);
  const int32_t h = gfxpack::kFixedHeight, w = gfxpack::kFixedCell;
  EXPECT_TRUE(rig.TextAt(60, 4 * h + 31, "qW"));
  EXPECT_TRUE(rig.TextAt(60 + 18 * w - 4 * w, 4 * h + 31, "4321"));
  EXPECT_TRUE(rig.TextAt(60, 5 * h + 31, "Player 1"));
  EXPECT_TRUE(rig.TextAt(60, h + 31, "View: Instant Game"));
  // The codes view shows both tables' codes.
  rig.Press(KEY_RIGHT);
  ASSERT_EQ(ClassTitle::VIEW_CODES, rig.title.row);
  char normal[32], instant[32];
  ClassTitle::EncodeHighscore(ClassTitle::kScoreLayout, ClassTitle::kScoreKey, 0, 2500, normal);
  ClassTitle::EncodeHighscore(ClassTitle::kScoreLayout, ClassTitle::kScoreKey, 1, 4321, instant);
  EXPECT_STREQ(normal, rig.title.codes[0]);
  EXPECT_STREQ(instant, rig.title.codes[1]);
  EXPECT_TRUE(rig.TextAt(60, 4 * h + 31, normal));
  EXPECT_TRUE(rig.TextAt(60, 8 * h + 31, instant));
}

TEST(HighScores, NamesFillingAll16BytesAreReadNoFurther) {
  Ended rig;
  std::memcpy(rig.config + CFG_NAMES + 16 * 4, "ABCDEFGHIJKLMNOP", 16);  // no terminator
  GameCfg_Set32(rig.config, CFG_HIGH_SCORES + 16, 5);  // a short score, clear of the name
  rig.Settle();
  rig.ChooseRow(5);
  ASSERT_EQ(ClassTitle::VIEW_NORMAL, rig.title.row);
  const int32_t h = gfxpack::kFixedHeight;
  EXPECT_TRUE(rig.TextAt(60, 8 * h + 31, "ABCDEFGHIJKLMNOP"));
  // Typing onto such a name adds nothing; backspace shortens it.
  Ended typing;
  typing.End(GAME_ADVENTURE, 3000, 0);
  std::memcpy(typing.config + CFG_NAMES, "ABCDEFGHIJKLMNOP", 16);
  typing.Type("Z");
  EXPECT_EQ("ABCDEFGHIJKLMNOP", typing.Name(0, 0));
  typing.Type("\b");
  EXPECT_EQ("ABCDEFGHIJKLMNO", typing.Name(0, 0));
  EXPECT_EQ('P', static_cast<char>(typing.config[CFG_NAMES + 16]));  // the next name is untouched
}

TEST(HighScores, TheNewEntryBlinksAndTheOthersAreFaint) {
  Ended rig;
  rig.End(GAME_ADVENTURE, 3000, 0);
  const int32_t h = gfxpack::kFixedHeight;
  bool cursorSeen = false, cursorGone = false;
  for (int i = 0; i < 30; ++i) {
    rig.Frame();
    if (rig.TextAt(60, 4 * h + 31, "_")) cursorSeen = true;
    if (rig.TextAt(60, 4 * h + 31, "")) cursorGone = true;
  }
  EXPECT_TRUE(cursorSeen);
  EXPECT_TRUE(cursorGone);
  // "Player 1", now second, is drawn at opacity 96: no pure white.
  EXPECT_FALSE(rig.TextAt(60, 5 * h + 31, "Player 1"));
}

TEST(HighScores, TheSampleWindowDrawsItsFrame) {
  TitleRig rig;
  rig.Frame();
  Y2DSurface& b = rig.Buffer();
  rig.title.RenderHighWindow(&b, 40, 20, 10);
  const int32_t h = gfxpack::kFixedHeight, top = 20 + 3 * h / 2;
  EXPECT_EQ(0x000000u, b.GetPixel(36, top - 4) & 0xFFFFFF);
  EXPECT_EQ(0xFFFFFFu, b.GetPixel(37, top - 3) & 0xFFFFFF);
  EXPECT_TRUE(rig.TextAt(40, top, "Caption"));
  EXPECT_TRUE(rig.TextAt(40, top + 6 * h + 10, "Code: XXXXXXXX"));
}

}  // namespace
