// The title's high scores: a finished game entered into the table of its
// game type, the name typed through the console's text input, the window of
// menu 2 with its three views, and the score codes, short hexadecimal texts
// made from each table's top score with a fixed bit layout and key.
#include <cstdio>
#include <cstring>

#include "framework/ymod_input.h"
#include "game/console.h"
#include "game/gamecfg.h"
#include "game/graphics.h"
#include "game/maindata.h"
#include "game/player.h"
#include "game/screen_title.h"
#include "game/sound.h"

namespace {

constexpr uint32_t kSfxMove = 14;
constexpr uint32_t kBgmTitle = 1;
// NameEntry's answer once the name is finished or abandoned.
constexpr uint32_t kNameDone = 80;
// HighScoreInput's answer for leaving menu 2.
constexpr uint32_t kReturn = 16;
// Typed names stop at 8 characters, inside the 16-byte field, so a terminator always fits after
// them.
constexpr uint32_t kMaxNameLength = 8;
// Layouts are cut to 63 letters, which is 16 hex digits at most.
constexpr uint32_t kMaxLayout = 63;
constexpr uint8_t kLeft = 0xC2, kRight = 0xC3;
constexpr const char* kSubmitAddress = "vostrel.invalid/scores";

// The layout without blanks, in lower case, cut to 63 letters, with its
// counts of 's' and 'c' letters.
struct Layout {
  // The spare byte keeps the zero from Layout{} as a terminator.
  char letters[kMaxLayout + 1];
  uint32_t length;
  uint32_t s;
  uint32_t c;
};

// A null layout gives an empty Layout, which Usable refuses for having no 's'. Example: "uCTs"
// becomes "ucts", length 4, with one 's' and one 'c'.
Layout Normalise(const char* layout) {
  Layout l{};
  for (const char* p = layout; p != nullptr && *p != 0 && l.length < kMaxLayout; ++p) {
    if (*p == ' ') continue;
    const char letter = *p >= 'A' && *p <= 'Z' ? static_cast<char>(*p - 'A' + 'a') : *p;
    l.letters[l.length++] = letter;
    if (letter == 's') ++l.s;
    if (letter == 'c') ++l.c;
  }
  return l;
}

// The layouts the 32-bit arithmetic can carry: at least one 's' (a divisor)
// and at most 32 letters of each kind.
bool Usable(const Layout& l) { return l.s >= 1 && l.s <= 32 && l.c <= 32; }

// Shifting a 32-bit 1 by 32 is undefined, so 32 bits and above take the all-ones mask; Mask(24) is
// 0xFFFFFF.
uint32_t Mask(uint32_t bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1; }

// The answer is never 0, so the score is always turned. Example: k 10 with 24 's' letters gives
// 10; k 48 gives 0 and so 1.
uint32_t Rotation(uint32_t k, uint32_t s) {
  const uint32_t r = (k % s) & 255;
  return r == 0 ? 1 : r;
}

// Computed in wrapping 32-bit arithmetic and cut to the c low bits that the layout's 'c' letters
// carry.
uint32_t Check(uint32_t k, uint32_t score, uint32_t scrambled, uint32_t c) {
  return (k + score * k + scrambled) & Mask(c);
}

// The name field e of a table inside the configuration: 16 bytes with no
// terminator when all are used.
char* NameField(uint8_t* cfg, uint32_t namesOffset, uint32_t e) {
  return reinterpret_cast<char*>(cfg + namesOffset + kGameCfgNameBytes * e);
}

// Bounded by the field size, since a full field has no terminator.
uint32_t NameLength(const char* field) {
  uint32_t n = 0;
  while (n < kGameCfgNameBytes && field[n] != 0) ++n;
  return n;
}

}  // namespace

// 40 letters: 24 's', 14 'c', one 't' and one 'u', which Normalise keeps but the coders fill with
// a 0 bit. Codes are therefore 10 hex digits, scores go up to 16777215, and one bit holds the
// table.
const char ClassTitle::kScoreLayout[] = "uCTsCsssCssCssCsssCsCssCsssCCssCsssCssCC";

// Table 0 is the one RenderHighScores labels Normal Game; any other number selects the instant
// tables.
uint32_t ClassTitle::TableOffset(uint32_t table) { return table == 0 ? CFG_HIGH_SCORES : CFG_INSTANT_SCORES; }
uint32_t ClassTitle::NamesOffset(uint32_t table) { return table == 0 ? CFG_NAMES : CFG_INSTANT_NAMES; }

// --- The end of a game -----------------------------------------------------------------

void ClassTitle::GameEnded(Y2DSurface* screen, uint32_t* message, int32_t* keys) {
  ClassPlayer* player = data->player;
  uint8_t* cfg = Config();
  // Summed in 64 bits and capped at kMaxTotal, so carryScore cannot wrap.
  uint64_t total = static_cast<uint64_t>(player->carryScore) + player->score;
  if (total > kMaxTotal) total = kMaxTotal;
  player->carryScore = static_cast<uint32_t>(total);
  const uint32_t t = player->gameType != GAME_ADVENTURE ? 1 : 0;
  const uint32_t scores = TableOffset(t), names = NamesOffset(t);
  uint32_t place = kGameCfgTableEntries;
  // The first entry whose stored score is strictly lower wins, so a tie with an existing score
  // goes below it.
  for (uint32_t i = 0; i < kGameCfgTableEntries && place == kGameCfgTableEntries; ++i)
    if (GameCfg_Get32(cfg, scores + 4 * i) < total) place = i;
  // A total too low for the table goes back to the main menu with row set to the table number.
  if (place == kGameCfgTableEntries) {
    menu = MENU_MAIN;
    row = static_cast<uint8_t>(t);
    StartView(screen, "title.bmp");
  } else {
    // Entries below place shift one slot lower and the last entry is dropped, names and scores
    // alike.
    for (uint32_t e = kGameCfgTableEntries - 1; e > place; --e) {
      std::memcpy(NameField(cfg, names, e), NameField(cfg, names, e - 1), kGameCfgNameBytes);
      GameCfg_Set32(cfg, scores + 4 * e, GameCfg_Get32(cfg, scores + 4 * (e - 1)));
    }
    // The new entry's name starts empty for NameEntry to fill.
    std::memset(NameField(cfg, names, place), 0, kGameCfgNameBytes);
    GameCfg_Set32(cfg, scores + 4 * place, player->carryScore);
    menu = MENU_HIGHSCORES;
    // row packs table and place for NameEntry and RenderHighScores: table 1 at place 2 gives
    // VIEW_NEW_ENTRY + 7, read back as 7 / 5 = 1 and 7 % 5 = 2.
    row = static_cast<uint8_t>(5 * t + place + VIEW_NEW_ENTRY);
    char picture[16];
    SubPicture(picture);
    StartView(screen, picture);
  }
  keys[GK_WHEEL] = 0;
  Sound()->PlayBgm(kBgmTitle);
  *message = MSG_FRAME;
}

uint32_t ClassTitle::NameEntry() {
  ClassConsole* console = Console();
  // Decodes row the same way RenderHighScores does; any nonzero quotient picks table 1.
  const uint32_t table = (row - VIEW_NEW_ENTRY) / 5 != 0 ? 1 : 0;
  const uint32_t entry = (row - VIEW_NEW_ENTRY) % 5;
  char* name = NameField(Config(), NamesOffset(table), entry);
  const uint32_t n = NameLength(name);
  // One console character is handled per call.
  const uint8_t c = static_cast<uint8_t>(console->GetC());
  if (c >= 32 && c <= 127) {
    // Characters beyond 8 are dropped; writing a zero at n + 1 keeps the name terminated.
    if (n < kMaxNameLength) {
      name[n] = static_cast<char>(c);
      name[n + 1] = 0;
    }
  } else if (c == 13 || c == 27 || c == 7) {  // Enter, Escape, the keyboard's Esc key
    // Enter keeps a non-empty name; an empty name on Enter, or either escape code, leaves "..." in
    // the entry.
    if (n == 0 || c != 13) {
      std::memset(name, 0, kGameCfgNameBytes);
      std::memcpy(name, "...", 3);
    }
    // row goes back to the plain view of the same table, which ends new-entry mode.
    row = static_cast<uint8_t>(table);
    console->HideInput();
    return kNameDone;
  } else if (c == 8) {  // backspace
    if (n > 0) name[n - 1] = 0;
  } else if (c == 9) {  // clear
    std::memset(name, 0, kGameCfgNameBytes);
  }
  return kNoCommand;
}

// --- Menu 2 -------------------------------------------------------------------------

void ClassTitle::SetView(uint8_t view) {
  row = view;
  if (view == VIEW_CODES) MakeCodes();
}

void ClassTitle::MakeCodes() {
  const uint8_t* cfg = Config();
  for (uint32_t t = 0; t < kTables; ++t)
    EncodeHighscore(kScoreLayout, kScoreKey, t, GameCfg_Get32(cfg, TableOffset(t)), codes[t]);
}

uint32_t ClassTitle::HighScoreInput(int32_t* keys) {
  ClassYInput* input = Input();
  // Steps answers the net left/right movement. Example: row 0 with d -1 gives -1 % 3 = -1, wrapped
  // to view 2.
  const int32_t d = Steps(kLeft, kRight, keys);
  if (d != 0) {
    Sound()->PlaySfx(kSfxMove);
    const int32_t view = (static_cast<int32_t>(row) + d) % 3;
    SetView(static_cast<uint8_t>(view < 0 ? view + 3 : view));
  }
  const int32_t h = FontHeight();
  Y_INPUTEVENT event;
  while (input->GetClickEvent(&event)) {
    // Only down events with code 0 count.
    if (event.code != 0 || event.type != YINPUT_DOWN) continue;
    // A click above the bottom two text lines leaves the menu; lower down, the left half steps
    // back (adding 2 is one step back modulo 3) and the right half steps forward.
    if (event.y <= 240 - 2 * h) return kReturn;
    SetView(static_cast<uint8_t>((row + (event.x < 160 ? 2 : 1)) % 3));
  }
  return Confirmed() ? kReturn : kNoCommand;
}

void ClassTitle::RenderHighScores(Y2DSurface* screen) {
  ClassGraphics* g = Graphics();
  const uint8_t* cfg = Config();
  const int32_t h = FontHeight(), w = g->GetFontWidth(0);
  // In new-entry mode row carries table and place; in views 0 and 1 row is the table, and entry is
  // set past the table so no entry is picked out.
  const bool newEntry = row >= VIEW_NEW_ENTRY;
  if (row < VIEW_CODES || newEntry) {
    const uint32_t table = newEntry ? ((row - VIEW_NEW_ENTRY) / 5 != 0 ? 1 : 0) : row;
    const uint32_t entry = newEntry ? (row - VIEW_NEW_ENTRY) % 5 : kGameCfgTableEntries;
    g->DrawFont(screen, 0, 60, 31, newEntry ? "New Highscore!" : "Current Highscores");
    g->DrawFont(screen, 0, 60, h + 31, table == 0 ? "View: Normal Game" : "View: Instant Game");
    g->DrawFont(screen, 0, 60, 2 * h + 31 + h / 2, "Name");
    g->DrawFont(screen, 0, 60 + 13 * w, 2 * h + 31 + h / 2, "Score");
    for (uint32_t e = 0; e < kGameCfgTableEntries; ++e) {
      char name[kGameCfgNameBytes + 1];
      char score[12];
      GameCfg_Name(cfg, table != 0, e, name);
      std::snprintf(score, sizeof score, "%u", static_cast<unsigned>(GameCfg_Get32(cfg, TableOffset(table) + 4 * e)));
      const int32_t y = 4 * h + 31 + static_cast<int32_t>(e) * h;
      // Scores are right-aligned to 18 cells from x 60.
      const int32_t scoreX = 60 + 18 * w - g->GetFontWidth(0, score);
      // In new-entry mode every other entry is drawn at opacity 96, so the one being typed stands
      // out.
      if (newEntry && e != entry) {
        g->DrawFontAlpha(screen, 0, 60, y, name, 96);
        g->DrawFontAlpha(screen, 0, scoreX, y, score, 96);
        continue;
      }
      g->DrawFont(screen, 0, 60, y, name);
      g->DrawFont(screen, 0, scoreX, y, score);
      // The cursor blinks, shown during the first 250 of every 500 clock units.
      if (newEntry && clock % 500 < 250) g->DrawFont(screen, 0, 60 + g->GetFontWidth(0, name), y, "_");
    }
  } else {
    g->DrawFont(screen, 0, 60, 31, "Submit Highscores");
    g->DrawFont(screen, 0, 60, h + 31, "View: Score Codes");
    g->DrawFont(screen, 0, 60, 5 * h / 2 + 31, "Normal game:");
    g->DrawFont(screen, 0, 60, 4 * h + 31, codes[0]);
    g->DrawFont(screen, 0, 60, 13 * h / 2 + 31, "Instant game:");
    g->DrawFont(screen, 0, 60, 8 * h + 31, codes[1]);
    g->DrawFont(screen, 0, 60, 12 * h + 31, "Submit the codes at:");
    g->DrawFont(screen, 0, 60, 13 * h + 31, kSubmitAddress);
  }
  // The rule sits at 9h/4 + 31, for example 49 for h 8; its 20 segments, each w wide, fade from
  // grey 255 to 27 in steps of 12.
  const int32_t ruleY = ((8 * h + h) >> 2) + 31;
  for (int32_t i = 0; i < 20; ++i) {
    const uint32_t grey = static_cast<uint32_t>(255 - 12 * i);
    g->DrawLine(screen, 60 + i * w, ruleY, 59 + (i + 1) * w, ruleY, grey * 0x010101u);
  }
  g->DrawFont(screen, 0, 60, 240 - 3 * h / 2, "< Previous");
  g->DrawFont(screen, 0, 260 - g->GetFontWidth(0, "Next >"), 240 - 3 * h / 2, "Next >");
}

void ClassTitle::RenderHighWindow(Y2DSurface* screen, int32_t x, int32_t y, int32_t margin) {
  if (screen == nullptr || data == nullptr) return;
  ClassGraphics* g = Graphics();
  const int32_t h = FontHeight();
  const int32_t top = y + 3 * h / 2, bottom = top + 7 * h + 8;
  g->DrawRectangle(screen, x - 4, top - 4, 324 - margin, bottom + 4, 0x000000);
  g->DrawRectangle(screen, x - 3, top - 3, 323 - margin, bottom + 3, 0xFFFFFF);
  // 0xFF0000 is blue in the engine's 0x00BBGGRR colours; it is laid over at opacity 192 inside a
  // black and a white outline.
  g->DrawAlphaBar(screen, x - 2, top - 2, 322 - margin, bottom + 2, 0xFF0000, 192);
  g->DrawFont(screen, 0, x, top, "Caption");
  g->DrawLine(screen, x - 3, top + h + 2, 322 - margin, top + h + 2, 0xFFFFFF);
  for (int32_t i = 0; i < 5; ++i) g->DrawFont(screen, 0, x, top + h + 5 + i * h, "Test");
  g->DrawLine(screen, x - 3, top + 6 * h + 7, 322 - margin, top + 6 * h + 7, 0xFFFFFF);
  g->DrawFont(screen, 0, x, top + 6 * h + 10, "Code: XXXXXXXX");
}

// --- Score codes ----------------------------------------------------------------------

uint32_t ClassTitle::EncodeHighscore(const char* layout, uint32_t key, uint32_t table, uint32_t score, char* out) {
  const Layout l = Normalise(layout);
  if (out == nullptr || !Usable(l)) return 0;
  // k is key * (table + 1), wrapping in 32 bits; decoding rebuilds it from the table bits it
  // finds.
  const uint32_t k = key * table + key;
  const uint32_t r = Rotation(k, l.s);
  const uint32_t m = Mask(l.s);
  // A score that needs more bits than there are 's' letters cannot be coded and answers 0.
  if (score > m) return 0;
  // The s low bits of the score turned left by r, mixed with the key.
  const uint32_t scrambled = (k ^ ((score >> (l.s - r)) | (score << r))) & m;
  uint32_t check = Check(k, score, scrambled, l.c);
  uint32_t s = scrambled, t = table;
  uint32_t digits = 0, nibble = 0;
  // Letters are read in order, and each takes the low bit of its field, so the first 's' carries
  // bit 0. Every 4 letters make one hex digit with the first letter in its lowest bit; a layout
  // that is not a multiple of 4 ends in a partial digit.
  for (uint32_t i = 0; i < l.length; ++i) {
    uint32_t bit = 0;
    switch (l.letters[i]) {
      case 'c': bit = check & 1; check >>= 1; break;
      case 't': bit = t & 1; t >>= 1; break;
      case 's': bit = s & 1; s >>= 1; break;
      default: break;
    }
    nibble |= bit << (i % 4);
    if (i % 4 == 3 || i + 1 == l.length) {
      // Upper-case digits, as DecodeHighscore accepts; out must hold (length + 3) / 4 digits and
      // the terminator.
      out[digits++] = "0123456789ABCDEF"[nibble];
      nibble = 0;
    }
  }
  out[digits] = 0;
  return 1;
}

uint32_t ClassTitle::DecodeHighscore(const char* layout, uint32_t key, uint32_t* table, uint32_t* score,
                                     const char* code) {
  const Layout l = Normalise(layout);
  if (code == nullptr || !Usable(l)) return 0;
  // Every digit the layout needs must be there and be a digit: a short or
  // damaged code is refused, never read past its end.
  const uint32_t digits = (l.length + 3) / 4;
  // 16 entries cover the longest layout Normalise allows, 63 letters.
  uint8_t values[(kMaxLayout + 3) / 4];
  for (uint32_t i = 0; i < digits; ++i) {
    const char d = code[i];
    // Lower-case hex digits are refused.
    if (d >= '0' && d <= '9')
      values[i] = static_cast<uint8_t>(d - '0');
    else if (d >= 'A' && d <= 'F')
      values[i] = static_cast<uint8_t>(d - 'A' + 10);
    else
      return 0;
  }
  uint32_t c = 0, t = 0, s = 0;
  // Letters are read from last to first, each bit shifted in from below, so the first letter of
  // each kind ends as bit 0, undoing the encoder's order.
  for (uint32_t i = l.length; i-- > 0;) {
    const uint32_t bit = (values[i / 4] >> (i % 4)) & 1;
    switch (l.letters[i]) {
      case 'c': c = c << 1 | bit; break;
      case 't': t = t << 1 | bit; break;
      case 's': s = s << 1 | bit; break;
      default: break;
    }
  }
  // k is rebuilt from the decoded table bits, so a changed table bit also changes the unscrambling
  // and the check.
  const uint32_t k = key * t + key;
  const uint32_t r = Rotation(k, l.s);
  const uint32_t m = Mask(l.s);
  const uint32_t x = (s ^ k) & m;
  // Turned right by r within s bits (r is s only for a single 's': no turn).
  const uint32_t value = ((x >> r) | (x << ((l.s - r) % l.s))) & m;
  // table and score are written even when the check fails; only the answer tells a good code (1)
  // from a bad one (0).
  if (table != nullptr) *table = t;
  if (score != nullptr) *score = value;
  return c == Check(k, value, s, l.c) ? 1 : 0;
}
