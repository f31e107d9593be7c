// The overlay console on its own over a placeholder screen: the counted
// queue of typed characters, Shift and Caps, the keyboard cursor's moves,
// the stylus on the keyboard, the message line, the volume slider (keys,
// wheel, stylus, its sample sound and the random number it draws), the
// question, the help pages and the key prompt, and where they draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/game/title_rig.h"

namespace {

constexpr int32_t kW = gfxpack::kFixedCell, kH = gfxpack::kFixedHeight;

// The console over a screen that does nothing (the map placeholder).
struct ConsoleRig : TitleRig {
  explicit ConsoleRig(uint32_t seed = 777) : TitleRig(seed) {
    screen = SCREEN_MAP;
    message = MSG_FRAME;
  }
  std::string Queue() {
    std::string s;
    while (const char c = console.GetC()) s += c;
    return s;
  }
  // Opens the text input and lets the keyboard slide in.
  void OpenInput() {
    console.ShowInput();
    Frames(13);
    ASSERT_EQ(ClassConsole::kSlideMs, console.value);
  }
  void At(uint8_t column, uint8_t row) {
    console.cursorColumn = column;
    console.cursorRow = row;
  }
  uint8_t Volume() { return config[console.soundTarget == 0 ? CFG_VOLUME_SFX : CFG_VOLUME_BGM]; }
  void OpenSlider(uint8_t target) {
    console.OpenSoundChange(target);
    Frames(13);  // grown; the last of these frames already reads input
  }
  // A closing window (its value just set to 0) is gone after 250 ms.
  void ExpectClosed(uint8_t closing) {
    EXPECT_EQ(closing, console.Busy());
    Frames(12);
    EXPECT_EQ(closing, console.Busy());
    Frame();
    EXPECT_EQ(ClassConsole::MODE_IDLE, console.Busy());
  }
};

TEST(Console, TheQueueKeepsSixtyFourAndDropsTheOldest) {
  ConsoleRig rig;
  EXPECT_EQ(0, rig.console.GetC());
  for (int i = 0; i < 64; ++i) rig.console.PutC(static_cast<char>('0' + i), false);
  EXPECT_EQ(64u, rig.console.QueueLength());
  rig.console.PutC('#', false);  // the 65th: '0' goes
  EXPECT_EQ(64u, rig.console.QueueLength());
  EXPECT_EQ('1', rig.console.GetC());
  EXPECT_EQ(63u, rig.console.QueueLength());
  std::string rest = rig.Queue();
  ASSERT_EQ(63u, rest.size());
  EXPECT_EQ('2', rest.front());
  EXPECT_EQ('#', rest.back());
  EXPECT_EQ(0, rig.console.GetC());
  EXPECT_EQ(0u, rig.console.QueueLength());
}

TEST(Console, AFullQueueIsReadNoFurtherThanItsCount) {
  // With every place taken there is no terminator: each read stops at the
  // count, so the byte after the queue (the message) never shows up.
  ConsoleRig rig;
  rig.console.SendMessage("XYZ");
  for (int i = 0; i < 64; ++i) rig.console.PutC('a', false);
  for (int i = 0; i < 64; ++i) EXPECT_EQ('a', rig.console.GetC()) << i;
  EXPECT_EQ(0, rig.console.GetC());
  EXPECT_EQ(0, rig.console.GetC());
}

TEST(Console, ShiftAndCapsFromTheKeyboardAndFromTypedCharacters) {
  ConsoleRig rig;
  ClassConsole& c = rig.console;
  c.shiftState = 1;
  c.PutC('a', true);  // one upper-case letter, then lower case again
  EXPECT_EQ(0, c.shiftState);
  c.PutC('a', true);
  c.shiftState = 3;
  c.PutC('a', true);
  c.PutC('b', true);
  EXPECT_EQ(3, c.shiftState);
  c.shiftState = 1;
  c.PutC('a', false);  // typed: upper case, and Shift stays
  EXPECT_EQ(1, c.shiftState);
  EXPECT_EQ("AaABA", rig.Queue());
  c.shiftState = 0;
  c.PutC(11, true);  // Shift
  EXPECT_EQ(1, c.shiftState);
  c.PutC(11, false);
  EXPECT_EQ(0, c.shiftState);
  c.shiftState = 3;
  c.PutC(11, true);
  EXPECT_EQ(0, c.shiftState);
  c.PutC(12, true);  // Caps
  EXPECT_EQ(3, c.shiftState);
  c.PutC(12, true);
  EXPECT_EQ(0, c.shiftState);
  c.PutC(12, false);  // typed: a character like any other
  c.PutC(10, true);   // Enter arrives as 13
  c.shiftState = 1;
  c.PutC('1', true);  // Shift ends on any character from 32 on
  EXPECT_EQ(0, c.shiftState);
  EXPECT_EQ(std::string("\x0c\x0d" "1"), rig.Queue());
}

TEST(Console, EveryTypedCharacterClicks) {
  ConsoleRig rig;
  rig.Frames(5);  // past the effect's repeat guard
  rig.console.PutC(11, true);
  EXPECT_EQ(FakeNow(), rig.audio.sound.sfxLastPlayed[13]);
}

TEST(Console, TheCursorMovesBetweenKeys) {
  struct Case {
    uint8_t column, row;
    uint32_t key;
    uint8_t toColumn, toRow;
  };
  const Case cases[] = {
      {20, 4, KEY_UP, 20, 3},    // space bar to ','
      {6, 1, KEY_UP, 6, 0},      // 'w' keeps its column
      {0, 1, KEY_UP, 0, 0},      // Tab to Esc
      {0, 3, KEY_DOWN, 0, 3},    // nothing under Shift: stays
      {5, 3, KEY_DOWN, 6, 4},    // 'z' finds the space bar one column on
      {24, 2, KEY_DOWN, 24, 3},  // Enter to ';'
      {3, 1, KEY_LEFT, 2, 1},    // 'q' to the end of Tab
      {3, 1, KEY_RIGHT, 5, 1},   // 'q' to 'w'
      {24, 0, KEY_RIGHT, 26, 0}, // within Backspace to its last column
      {6, 4, KEY_LEFT, 6, 4},    // nothing left of the space bar
      {21, 4, KEY_RIGHT, 21, 4}, // nor right of it
      {0, 0, KEY_UP, 0, 0},      // the top row
      {10, 4, KEY_DOWN, 10, 4},  // the bottom row
      {1, 0, KEY_LEFT, 0, 0},    // column 0 when the scan reaches it
  };
  ConsoleRig rig;
  rig.OpenInput();
  for (const Case& k : cases) {
    rig.At(k.column, k.row);
    rig.Press(k.key, 0);
    EXPECT_EQ(k.toColumn, rig.console.cursorColumn) << int(k.column) << "," << int(k.row);
    EXPECT_EQ(k.toRow, rig.console.cursorRow) << int(k.column) << "," << int(k.row);
  }
}

TEST(Console, NothingIsReadWhileTheKeyboardSlidesIn) {
  ConsoleRig rig;
  rig.console.ShowInput();
  rig.Frame();
  rig.Press(KEY_DOWN, 0);
  EXPECT_EQ(0, rig.console.cursorRow);
  rig.Frames(12);
  rig.Press(KEY_DOWN, 0);
  EXPECT_EQ(1, rig.console.cursorRow);
}

TEST(Console, TheStylusTypesTappedKeysAndAHoldOnlyMoves) {
  ConsoleRig rig;
  rig.OpenInput();
  rig.Tap(52 + 8 * 4 + 3, 149 + 16 + 2);  // column 4 of row 1: the second half of 'q'
  rig.Frame();
  EXPECT_EQ(4, rig.console.cursorColumn);
  EXPECT_EQ(1, rig.console.cursorRow);
  rig.Tap(51, 160);  // left of the keyboard
  rig.Tap(60, 149 + 16 * 4 + 2);  // row 4, column 1: no key
  rig.Frame();
  EXPECT_EQ(4, rig.console.cursorColumn);
  rig.input.OnClickDown(52 + 8 * 20, 149 + 16 * 4 + 2, 0);  // the space bar, held
  rig.input.ResetEvents();                                   // no tap left: only the hold
  rig.Frame();
  EXPECT_EQ(20, rig.console.cursorColumn);
  EXPECT_EQ(4, rig.console.cursorRow);
  EXPECT_EQ("q", rig.Queue());
}

TEST(Console, TypedCharactersAreQueuedButNotTheTypeKeysOwn) {
  ConsoleRig rig;
  rig.OpenInput();
  rig.input.PutChar(u'x', 0);
  rig.input.PutChar(u'\u20ac', 0);  // beyond 8 bits: dropped
  rig.input.PutChar(u'y', 0);
  rig.Frame();
  EXPECT_EQ("xy", rig.Queue());
  EXPECT_EQ(ClassConsole::MODE_INPUT, rig.console.Busy());
  rig.console.HideInput();
  rig.ExpectClosed(ClassConsole::MODE_KEYBOARD_CLOSING);
}

TEST(Console, AMessageStaysTwoSecondsAndIsCutTo63) {
  ConsoleRig rig;
  rig.console.SendMessage(std::string(100, 'm').c_str());
  EXPECT_EQ(63u, std::strlen(rig.console.message));
  rig.console.SendMessage("Saved");
  rig.Frames(99);
  EXPECT_EQ(ClassConsole::MODE_MESSAGE, rig.console.Busy());
  EXPECT_TRUE(rig.TextAt(160 - kW * 5 / 2, 240 - kH, "Saved"));
  rig.Frame();
  EXPECT_EQ(ClassConsole::MODE_IDLE, rig.console.Busy());
  rig.console.SendMessage("Again");
  rig.console.HideMessage();
  EXPECT_EQ(ClassConsole::MODE_IDLE, rig.console.Busy());
}

// A message wider than the screen used to lose both its ends, and the line
// was drawn straight over what the screen showed (the title's caption among
// it), letter over letter. It now stands in an opaque band of its own,
// reaching at least as high as the caption's band, broken into lines that
// fit: at its own line breaks, at the last space that fits, and a word too
// long for a line where it reaches the edge; the last line on the bottom
// line of the screen as before.
TEST(Console, DeliberateTheMessageLineHasABandOfItsOwnAndLinesThatFit) {
  const size_t perLine = ClassConsole::kMessageWidth / kW;
  ASSERT_EQ(52u, perLine);
  const std::string word(30, 'w');
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"Saved", {"Saved"}},
      {"one\ntwo", {"one", "two"}},
      {word + " " + word, {word, word}},
      {std::string(perLine, 'f'), {std::string(perLine, 'f')}},
      {std::string(63, 'm'), {std::string(perLine, 'm'), std::string(63 - perLine, 'm')}},
      {"a " + std::string(61, 'b'), {"a", std::string(perLine, 'b'), std::string(61 - perLine, 'b')}},
  };
  // The caption's band on "title.bmp": five quarters of font 2's height
  // and a line of 2 pixels above it.
  const int32_t captionTop = 240 - (static_cast<int32_t>(gfxpack::kPropHeight) * 5) / 4 - 2;
  constexpr uint32_t kUnder = 0x305070;
  for (const auto& c : cases) {
    ConsoleRig rig;
    Y2DSurface& b = rig.Buffer();
    Y2DSurface colours;
    rig.gfx.Make(colours, 2, 1, kUnder);
    const uint32_t under = colours.GetPixel(0, 0) & 0xFFFFFF;
    rig.gfx.Make(colours, 2, 1, 0x202020);
    const uint32_t panel = colours.GetPixel(0, 0) & 0xFFFFFF;
    b.FillRect(nullptr, kUnder, 0, 0);
    rig.console.SendMessage(c.text.c_str());
    rig.Frame();
    std::string joined;
    for (const std::string& l : c.lines) joined += (joined.empty() ? "" : "\n") + l;
    char shown[2 * ClassConsole::kMessageSize];
    EXPECT_EQ(c.lines.size(), rig.console.WrapMessage(shown)) << c.text;
    EXPECT_EQ(joined, shown);
    const int32_t n = static_cast<int32_t>(c.lines.size());
    const int32_t top = std::min(236 - n * kH, captionTop);
    bool above = true, edges = true, band = true;
    for (int32_t y = 0; y < 240; ++y)
      for (int32_t x = 0; x < 320; ++x) {
        const uint32_t p = b.GetPixel(x, y) & 0xFFFFFF;
        if (y < top) above = above && p == under;
        else if (y == top) edges = edges && p == 0x000000;
        else if (y == top + 1) edges = edges && p == 0xFFFFFF;
        else band = band && (p == panel || p == 0xFFFFFF);
      }
    EXPECT_TRUE(above) << c.text << ": the screen above the band shows as it was";
    EXPECT_TRUE(edges) << c.text << ": a black and a white line on top of the band";
    EXPECT_TRUE(band) << c.text << ": nothing of the screen under the band shows";
    for (int32_t i = 0; i < n; ++i) {
      const std::string& line = c.lines[static_cast<size_t>(i)];
      const int32_t x = 160 - kW * static_cast<int32_t>(line.size()) / 2;
      EXPECT_GE(x, 0);
      EXPECT_TRUE(rig.TextAt(x, 240 - (n - i) * kH, line, x + kW * static_cast<int32_t>(line.size()) + kW <= 320))
          << c.text << ", line " << i;
    }
  }
}

TEST(Console, OpenersWaitForAnIdleConsole) {
  ConsoleRig rig;
  rig.console.SendMessage("busy");
  rig.console.OpenSoundChange(0);
  rig.console.AskConfirm();
  rig.console.OpenHelp(1, "a", "b", "c");
  rig.console.OpenSetkey(3);
  EXPECT_EQ(ClassConsole::MODE_MESSAGE, rig.console.Busy());
  rig.console.ShowInput();  // the text input opens over it
  EXPECT_EQ(ClassConsole::MODE_INPUT, rig.console.Busy());
}

TEST(Console, SliderClicksSetTheVolumeAlongTheTrack) {
  struct Case {
    int32_t x;
    uint8_t volume;
  };
  for (const Case& c : {Case{80, 0}, Case{240, 64}, Case{265, 64}, Case{54, 0}, Case{160, 32}}) {
    ConsoleRig rig;
    rig.OpenSlider(1);
    rig.Tap(c.x, 120);
    rig.Frame();
    EXPECT_EQ(c.volume, rig.Volume()) << c.x;
    EXPECT_EQ(c.volume, rig.audio.sound.bgmVolume);
    EXPECT_EQ(ClassConsole::MODE_VOLUME, rig.console.Busy());
  }
  ConsoleRig rig;
  rig.OpenSlider(1);
  rig.Tap(160, 140);  // off the track: closes
  rig.Frame();
  EXPECT_EQ(24, rig.Volume());
  rig.ExpectClosed(ClassConsole::MODE_VOLUME_CLOSING);
}

TEST(Console, SliderKeysStepOnceEvery16MsAndTheWheelThree) {
  ConsoleRig rig;
  rig.OpenSlider(0);
  rig.Down(KEY_LEFT);
  rig.Frames(8);
  rig.Up(KEY_LEFT);
  rig.Frame();
  EXPECT_EQ(14, rig.Volume());
  EXPECT_EQ(14u, rig.audio.sound.speaker.volumeSounds());
  rig.input.OnWheelScroll(5);  // one notch, however far
  rig.Frame();
  EXPECT_EQ(17, rig.Volume());
  rig.input.OnWheelScroll(-1);
  rig.Frame();
  EXPECT_EQ(14, rig.Volume());
  for (int i = 0; i < 30; ++i) {
    rig.input.OnWheelScroll(1);
    rig.Frame();
  }
  EXPECT_EQ(64, rig.Volume());
  rig.Press(KEY_L);  // a close key
  EXPECT_NE(ClassConsole::MODE_VOLUME, rig.console.Busy());
}

TEST(Console, TheSliderSoundsASampleAtOnceAndThenEvery256Ms) {
  ConsoleRig rig;
  rig.OpenSlider(0);
  rig.Down(KEY_RIGHT);
  std::vector<uint32_t> sampled;  // frames in which effect 1 or 2 started
  for (uint32_t f = 0; f < 40; ++f) {
    rig.Frame();
    if (rig.Played(1) || rig.Played(2)) sampled.push_back(f);
  }
  ASSERT_GE(sampled.size(), 3u);
  EXPECT_EQ(0u, sampled[0]);
  // Each frame of 20 ms makes one or two steps of 20 ms each toward the next.
  for (size_t i = 1; i < sampled.size(); ++i) EXPECT_LE(sampled[i] - sampled[i - 1], 13u);
  // Music changes make no sample.
  ConsoleRig music;
  music.OpenSlider(1);
  music.Down(KEY_RIGHT);
  music.Frames(40);
  EXPECT_EQ(0, std::count(music.allPlayed.begin(), music.allPlayed.end(), 1u) +
                   std::count(music.allPlayed.begin(), music.allPlayed.end(), 2u));
}

TEST(Console, TheSampleDrawsItsRandomNumberWhetherOrNotItSounds) {
  // The same run of steps at volume 24 and at volume 0 (held down there):
  // the generator ends in the same state; only the first is heard.
  auto run = [](bool silent) {
    ConsoleRig rig(4242);
    if (silent) {
      rig.config[CFG_VOLUME_SFX] = 0;
      rig.audio.sound.VolumeSfx(0);
    }
    rig.OpenSlider(0);
    rig.Down(silent ? KEY_LEFT : KEY_RIGHT);
    rig.Frames(30);
    const uint32_t heard = static_cast<uint32_t>(std::count(rig.allPlayed.begin(), rig.allPlayed.end(), 1u) +
                                                 std::count(rig.allPlayed.begin(), rig.allPlayed.end(), 2u));
    return std::make_pair(rig.math.GetRandSeed(), heard);
  };
  const auto loud = run(false), silent = run(true);
  EXPECT_EQ(loud.first, silent.first);
  EXPECT_GT(loud.second, 0u);
  EXPECT_EQ(0u, silent.second);
}

TEST(Console, TheQuestionTogglesAndAnswers) {
  {
    ConsoleRig rig;
    rig.console.AskConfirm();
    EXPECT_EQ(1u, rig.console.value);
    rig.keys[GK_WHEEL] = 3;
    rig.input.OnWheelScroll(1);
    rig.Frame();
    EXPECT_EQ(0u, rig.console.value);
    EXPECT_EQ(0, rig.keys[GK_WHEEL]);  // the screen does not see it again
    rig.Press(KEY_DOWN);
    EXPECT_EQ(1u, rig.console.value);
    rig.Press(KEY_B);  // "No" closes
    EXPECT_EQ(ClassConsole::MODE_IDLE, rig.console.Busy());
  }
  {
    ConsoleRig rig;
    rig.console.AskConfirm();
    rig.Press(KEY_UP);
    rig.Press(KEY_R);
    EXPECT_EQ(ClassConsole::MODE_CONFIRMED, rig.console.Busy());
    rig.Frames(5);  // stays until the screen takes it
    EXPECT_EQ(ClassConsole::MODE_CONFIRMED, rig.console.Busy());
  }
  {
    ConsoleRig rig;  // a tap on "Yes" answers at once
    rig.console.AskConfirm();
    rig.Tap(kW + 90, 240 - (5 * kH) / 2 + 1);
    rig.Frame();
    EXPECT_EQ(ClassConsole::MODE_CONFIRMED, rig.console.Busy());
  }
  {
    ConsoleRig rig;  // a held stylus on "Yes" only selects
    rig.console.AskConfirm();
    rig.input.OnClickDown(kW + 90, 240 - (5 * kH) / 2 + 1, 0);
    rig.input.ResetEvents();
    rig.Frame();
    EXPECT_EQ(ClassConsole::MODE_QUESTION, rig.console.Busy());
    EXPECT_EQ(0u, rig.console.value);
    const int32_t x = kW + 86;
    EXPECT_TRUE(rig.TextAt(x, 240 - 4 * kH, "Are you sure?"));
    EXPECT_TRUE(rig.TextAt(x, 240 - (5 * kH) / 2, "Yes"));
    EXPECT_FALSE(rig.TextAt(x, 240 - (3 * kH) / 2, "No"));  // greyed
  }
}

TEST(Console, HelpPagesTurnWithinThreeAndCutLongPages) {
  ConsoleRig rig;
  const std::string longPage(600, 'p');
  rig.console.OpenHelp(0x102030, "one", longPage.c_str(), nullptr);
  EXPECT_EQ(511u, std::strlen(rig.console.helpText[1]));
  EXPECT_EQ(0u, std::strlen(rig.console.helpText[2]));
  rig.input.OnWheelScroll(-1);  // the wheel turns forward
  rig.Frame();
  EXPECT_EQ(1u, rig.console.value);
  rig.PressN(KEY_RIGHT, 4);
  EXPECT_EQ(2u, rig.console.value);
  EXPECT_TRUE(rig.TextAt(160 - 10 * kW, 120 + 8 * kH, "< Previous"));
  rig.PressN(KEY_LEFT, 5);
  EXPECT_EQ(0u, rig.console.value);
  EXPECT_TRUE(rig.TextAt(160 - 10 * kW, 120 - 9 * kH, "one"));
  EXPECT_TRUE(rig.TextAt(160 + 4 * kW, 120 + 8 * kH, "Next >", false));  // the frame follows
  // Taps on the bottom line turn pages; a tap outside closes.
  rig.Tap(200, 120 + 8 * kH + 2);
  rig.Frame();
  EXPECT_EQ(1u, rig.console.value);
  rig.Tap(100, 120 + 8 * kH + 2);
  rig.Frame();
  EXPECT_EQ(0u, rig.console.value);
  rig.Tap(100, 120);  // inside, not on the bottom line
  rig.Frame();
  EXPECT_EQ(ClassConsole::MODE_HELP, rig.console.Busy());
  rig.Tap(300, 120);
  rig.Frame();
  EXPECT_EQ(ClassConsole::MODE_IDLE, rig.console.Busy());
}

TEST(Console, TheKeyPromptNamesItsAction) {
  struct Case {
    uint32_t action;
    const char* name;
    int32_t x;
  };
  const Case cases[] = {{0, "'Fire'", 160 - 7 * kW},          {1, "'Jump'", 160 - (13 * kW) / 2},
                        {2, "'Weapon'", 160 - 4 * kW},        {3, "'Pause'", 160 - (7 * kW) / 2},
                        {4, "'Jump left'", 160 - (11 * kW) / 2}, {9, "'Move right'", 160 - 6 * kW}};
  for (const Case& c : cases) {
    ConsoleRig rig;
    rig.console.OpenSetkey(c.action);
    rig.Frame();
    EXPECT_TRUE(rig.TextAt(c.x, 120 + kH, c.name)) << c.action;
    EXPECT_TRUE(rig.TextAt(160 - (13 * kW) / 2, 120 - 2 * kH, " Press a key"));
    rig.Press(KEY_B);  // the screen reads the key; the console waits
    EXPECT_EQ(ClassConsole::MODE_SETKEY, rig.console.Busy());
  }
  ConsoleRig rig;
  rig.console.OpenSetkey(10);  // no name
  rig.Frame();
  EXPECT_FALSE(rig.TextAt(160 - 6 * kW, 120 + kH, "'Move right'"));
}

TEST(Console, TheSliderDrawsItsKnobAtTheVolume) {
  ConsoleRig rig;
  rig.config[CFG_VOLUME_SFX] = 64;
  rig.OpenSlider(0);
  rig.Frame();
  // w = 106, a = 79: the track from 81 to 239, the knob at 240 for 64.
  Y2DSurface& b = rig.Buffer();
  EXPECT_EQ(0xFFFFFFu, b.GetPixel(240, 116) & 0xFFFFFF);
  EXPECT_EQ(0xFFFFFFu, b.GetPixel(240, 124) & 0xFFFFFF);
  EXPECT_EQ(0xFFFFFFu, b.GetPixel(81, 120) & 0xFFFFFF);
  EXPECT_NE(0xFFFFFFu, b.GetPixel(80, 120) & 0xFFFFFF);
  EXPECT_EQ(0xFFFFFFu, b.GetPixel(53, 111) & 0xFFFFFF);  // the white outline
  EXPECT_EQ(0x000000u, b.GetPixel(52, 110) & 0xFFFFFF);  // and the black one
}

}  // namespace
