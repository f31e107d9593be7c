/*
 * Runs the console's overlay windows: a timed message band, a sliding on-screen keyboard that
 * queues typed characters, a volume slider, a yes/no question, three help pages and a
 * key-assignment prompt. One mode field picks the window, and the shared value field serves as its
 * slide clock, display time, selected answer, page or action index. Openers set the mode and reset
 * value; Manage then runs that mode's handler once a frame and draws with RenderAll. Nothing is
 * handled or drawn until an attach message supplies the main data. Typed characters go through
 * PutC into a fixed queue that GetC drains oldest first.
 */
#include "game/console.h"

#include <cstring>

#include "foundation/records/yarvrecords.h"
#include "foundation/ymod_math.h"
#include "framework/ymod_input.h"
#include "game/gamecfg.h"
#include "game/graphics.h"
#include "game/maindata.h"
#include "game/sound.h"

namespace {

// Input actions of the framework's default mappings.
enum : uint8_t {
  ACT_CURSOR_UP = 0xA0,
  ACT_CURSOR_DOWN = 0xA1,
  ACT_CURSOR_LEFT = 0xA2,
  ACT_CURSOR_RIGHT = 0xA3,
  ACT_UP = 0xC0,
  ACT_DOWN = 0xC1,
  ACT_LEFT = 0xC2,
  ACT_RIGHT = 0xC3,
  ACT_CONFIRM = 0xC4,
  ACT_CLOSE_L = 0xC6,
  ACT_CLOSE_R = 0xC7,
  ACT_TYPE = 0xC8,
};

constexpr uint32_t kSfxKeyClick = 14;
constexpr int32_t kLastColumn = ClassGraphics::kLayoutColumns - 1;
constexpr int32_t kLastRow = ClassGraphics::kLayoutRows - 1;

// Keyboard cells on the screen: 8 x 16 pixels from (52, 149).
constexpr int32_t kKeysLeft = 52;
constexpr int32_t kKeysTop = 149;

// The volume slider's track.
constexpr int32_t kTrackLeft = 54, kTrackRight = 265, kTrackTop = 112, kTrackBottom = 127;

// Drawing flags of the surfaces.
constexpr uint32_t kPanel = 0x202020;
constexpr uint32_t kGrey = 0x808080;

using Layout = const uint8_t (*)[ClassGraphics::kLayoutColumns];

// Any nonzero shift state, whether the one-shot 1 or the caps 3, selects the second layout.
Layout LayoutOf(uint8_t shiftState) {
  return shiftState != 0 ? ClassGraphics::kblayout2 : ClassGraphics::kblayout1;
}

// The column the cursor lands on when it moves from (column, row) to row
// `to`: the same column when it holds a key there, else the nearest column
// of the current key (left first at each distance) that has a key in row
// `to`; -1 when none has.
int32_t VerticalTarget(Layout keys, int32_t row, int32_t to, int32_t column) {
  // A key wider than one cell repeats its code in neighbouring cells, so the search walks outward
  // while each side still shows the same key and stops a side at its first different cell.
  // Example: the key fills columns 4 to 6, the cursor is at 5, row `to` is empty at 5 but has a
  // key at 4; at d 1 column 4 is still the same key and is taken.
  if (keys[to][column] != 0) return column;
  const uint8_t key = keys[row][column];
  bool left = true, right = true;
  for (int32_t d = 1; d <= kLastColumn && (left || right); ++d) {
    if (left) {
      if (column - d >= 0 && keys[row][column - d] == key) {
        if (keys[to][column - d] != 0) return column - d;
      } else {
        left = false;
      }
    }
    if (right) {
      if (column + d <= kLastColumn && keys[row][column + d] == key) {
        if (keys[to][column + d] != 0) return column + d;
      } else {
        right = false;
      }
    }
  }
  return -1;
}

// The last column of the nearest key left of column, or column itself.
int32_t LeftTarget(const uint8_t* line, int32_t column) {
  // Walks left to the first cell that differs from its right neighbour and is not empty. Example:
  // 'a' in 0 to 1, empty 2, 'b' in 3 to 4, column 4: c 4 and c 3 are skipped, and c 2 returns 1.
  for (int32_t c = column; c > 0; --c)
    if (line[c - 1] != line[c] && line[c - 1] != 0) return c - 1;
  // When no such cell exists, column 0 is taken only if it holds a key; otherwise the cursor
  // stays.
  return line[0] != 0 ? 0 : column;
}

// The first column of the nearest key right of column, or column itself.
int32_t RightTarget(const uint8_t* line, int32_t column) {
  // The mirror of LeftTarget: the first cell to the right where the code changes to a nonzero key.
  for (int32_t c = column; c < kLastColumn; ++c)
    if (line[c + 1] != line[c] && line[c + 1] != 0) return c + 1;
  return line[kLastColumn] != 0 ? kLastColumn : column;
}

// Copies at most size - 1 characters and zero-fills the rest, so dest always ends in a terminator;
// a null text leaves an all-zero buffer.
void CopyCut(char* dest, uint32_t size, const char* text) {
  uint32_t n = 0;
  if (text != nullptr)
    while (n + 1 < size && text[n] != 0) {
      dest[n] = text[n];
      ++n;
    }
  std::memset(dest + n, 0, size - n);
}

}  // namespace

ClassConsole::ClassConsole()
    : data(nullptr),
      queue{},
      message{},
      helpText{},
      helpColour(0),
      value(0),
      sampleTimer(0),
      repeat(0),
      soundTarget(TARGET_SFX),
      mode(MODE_IDLE),
      cursorColumn(0),
      cursorRow(0),
      shiftState(0),
      queueCount(0) {}

// Null until attached or without core data; every handler checks this before reading input.
ClassYInput* ClassConsole::Input() const {
  return data != nullptr && data->coreData != nullptr ? data->coreData->input : nullptr;
}

// Clears held state and queued events so the press that opened a window is not read as its first
// input.
void ClassConsole::ResetInput() {
  ClassYInput* input = Input();
  if (input == nullptr) return;
  input->ResetState();
  input->ResetEvents();
}

// --- Openers --------------------------------------------------------------------

void ClassConsole::SendMessage(const char* text) {
  // Unlike most openers this does not wait for the idle mode: it replaces any open window, and
  // value restarts the display time.
  CopyCut(message, kMessageSize, text);
  value = 0;
  mode = MODE_MESSAGE;
}

void ClassConsole::HideMessage() {
  if (mode == MODE_MESSAGE) mode = MODE_IDLE;
}

// Splits message into lines no wider than kMessageWidth, joins them with '\n' into shown and
// returns the count. Example: for "ab cd" where only "ab c" fits, take shrinks to 4, the space
// search stops at 2, so the line is "ab" and the space is dropped, leaving "cd".
uint32_t ClassConsole::WrapMessage(char* shown) {
  ClassGraphics* g = data != nullptr ? data->graphics : nullptr;
  // Measures a prefix by copying it into a terminated buffer; with no graphics every width is 0,
  // so nothing is broken.
  auto width = [g](const char* text, size_t n) {
    char part[kMessageSize];
    std::memcpy(part, text, n);
    part[n] = 0;
    return g != nullptr ? g->GetFontWidth(0, part) : 0;
  };
  size_t out = 0;
  uint32_t lines = 0;
  const char* rest = message;
  while (*rest != 0) {
    const size_t n = std::strcspn(rest, "\n");
    size_t take = n, skip = 0;
    while (take > 0 && width(rest, take) > kMessageWidth) --take;
    if (take < n) {
      size_t space = take;  // rest[take] is the first character that does not fit
      while (space > 0 && rest[space] != ' ') --space;
      if (space > 0) {
        take = space;
        skip = 1;
      } else if (take == 0) {
        take = 1;  // not even one character fits: it gets a line of its own
      }
    }
    // The separator goes before every line but the first, so shown has no trailing newline.
    if (lines > 0) shown[out++] = '\n';
    std::memcpy(shown + out, rest, take);
    out += take;
    ++lines;
    rest += take + skip;
    // Only a paragraph that fitted whole consumes its newline; an empty paragraph still yields an
    // empty line.
    if (take == n && *rest == '\n') ++rest;
  }
  shown[out] = 0;
  return lines;
}

// The queue and shift are always cleared, but an already open keyboard keeps its cursor and slide
// so it does not slide in again.
void ClassConsole::ShowInput() {
  std::memset(queue, 0, sizeof queue);
  queueCount = 0;
  shiftState = 0;
  if (mode == MODE_INPUT) return;
  cursorColumn = 0;
  cursorRow = 0;
  value = 0;
  mode = MODE_INPUT;
}

void ClassConsole::HideInput() {
  if (mode != MODE_INPUT) return;
  // value restarts as the slide-out clock that RenderAll turns into kSlideMs - value.
  mode = MODE_KEYBOARD_CLOSING;
  value = 0;
}

void ClassConsole::OpenSoundChange(uint8_t target) {
  if (mode != MODE_IDLE) return;
  // Any nonzero target means music. sampleTimer starts above 255 so, for effects, a sample sounds
  // on the first frame after the slide.
  soundTarget = target != 0 ? TARGET_BGM : TARGET_SFX;
  mode = MODE_VOLUME;
  value = 0;
  sampleTimer = 256;
  ResetInput();
}

void ClassConsole::AskConfirm() {
  if (mode != MODE_IDLE) return;
  mode = MODE_QUESTION;
  // value 1 preselects No; only value 0 ends in MODE_CONFIRMED.
  value = 1;
  ResetInput();
}

void ClassConsole::OpenHelp(uint32_t colour, const char* page1, const char* page2, const char* page3) {
  if (mode != MODE_IDLE) return;
  value = 0;
  helpColour = colour;
  CopyCut(helpText[0], kHelpSize, page1);
  CopyCut(helpText[1], kHelpSize, page2);
  CopyCut(helpText[2], kHelpSize, page3);
  mode = MODE_HELP;
  ResetInput();
}

// value is the action index RenderAll names; Manage only draws this mode.
void ClassConsole::OpenSetkey(uint32_t action) {
  if (mode != MODE_IDLE) return;
  value = action;
  mode = MODE_SETKEY;
}

// --- The typed-character queue ------------------------------------------------------

char ClassConsole::GetC() {
  // An empty queue returns 0, the same value as the terminator.
  if (queueCount == 0) return 0;
  const char c = queue[0];
  // Shifts the rest down one place and keeps a terminator in the last cell.
  std::memmove(queue, queue + 1, kQueueSize - 1);
  --queueCount;
  queue[kQueueSize - 1] = 0;
  return c;
}

void ClassConsole::PutC(char typed, bool fromKeyboard) {
  uint8_t c = static_cast<uint8_t>(typed);
  // The click plays for every call, including shift and caps presses that queue nothing.
  if (data != nullptr && data->sound != nullptr) data->sound->PlaySfx(kSfxKeyClick);
  if (c == 10) c = 13;  // Enter
  if (c == 11) {        // Shift: one upper-case character, or back to lower case
    shiftState = shiftState == 0 ? 1 : 0;
    return;
  }
  // Caps toggles only from the on-screen keys; a 12 from a device keyboard is queued as a
  // character.
  if (c == 12 && fromKeyboard) {  // Caps
    shiftState = shiftState == 0 ? 3 : 0;
    return;
  }
  if (queueCount == kQueueSize) {  // full: the oldest goes
    std::memmove(queue, queue + 1, kQueueSize - 1);
    --queueCount;
  }
  // Both shift states upper-case a to z.
  if (shiftState != 0 && c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
  // The one-shot shift ends after one printable on-screen key; caps stays on, and device
  // characters never clear either state.
  if (shiftState == 1 && c >= 32 && fromKeyboard) shiftState = 0;
  queue[queueCount++] = static_cast<char>(c);
  // A full queue has no terminator, so queueCount, not a zero, marks its end.
  if (queueCount < kQueueSize) queue[queueCount] = 0;
}

// --- One frame ---------------------------------------------------------------------

uint32_t ClassConsole::Manage(Y2DSurface* dest, uint32_t*, uint32_t* msg, int32_t* keys, uint32_t elapsed) {
  if (msg != nullptr && *msg == MSG_ATTACH) {
    // The attach message only stores the main data; nothing is drawn on that call.
    data = MainDataFromAttach(keys);
    return 0;
  }
  if (data == nullptr) return 0;
  // The mode is kept from before the handler because the handler may close the window, and the
  // wheel must still be cleared on that closing frame.
  const uint8_t handled = mode;
  switch (mode) {
    case MODE_MESSAGE:
      value += elapsed;
      if (value >= kMessageMs) mode = MODE_IDLE;
      break;
    case MODE_KEYBOARD_CLOSING:
    case MODE_VOLUME_CLOSING:
      value += elapsed;
      // Both slide-outs end in idle after kSlideMs.
      if (value >= kSlideMs) mode = MODE_IDLE;
      break;
    case MODE_INPUT:
      TextInput(elapsed);
      break;
    case MODE_VOLUME:
      VolumeSlider(elapsed);
      break;
    case MODE_QUESTION:
      Question();
      break;
    case MODE_HELP:
      Help();
      break;
    default:
      break;
  }
  // The wheel these windows took is not the screen's next frame.
  if ((handled == MODE_VOLUME || handled == MODE_QUESTION || handled == MODE_HELP) && keys != nullptr)
    keys[GK_WHEEL] = 0;
  // Drawing follows handling, so a window closed this frame is already gone from it.
  RenderAll(dest);
  return 0;
}

// Drains click events up to the first press of button 0; earlier events are discarded and later
// ones stay queued.
bool ClassConsole::TakeTap(int32_t& x, int32_t& y) {
  ClassYInput* input = Input();
  Y_INPUTEVENT event;
  while (input != nullptr && input->GetClickEvent(&event))
    if (event.code == 0 && event.type == YINPUT_DOWN) {
      x = event.x;
      y = event.y;
      return true;
    }
  return false;
}

void ClassConsole::Close(uint8_t closingMode) {
  mode = closingMode;
  value = 0;
}

void ClassConsole::TextInput(uint32_t elapsed) {
  value += elapsed;
  // The slide-in clock; key events wait until the keyboard is fully out.
  if (value > kSlideMs) value = kSlideMs;  // nothing reads past the slide
  if (value < kSlideMs) return;
  ClassYInput* input = Input();
  if (input == nullptr) return;
  // The layout is read once per frame, so a shift typed now changes the drawn keys from the next
  // frame on.
  Layout keys = LayoutOf(shiftState);
  Y_INPUTEVENT event;
  while (input->GetKeyEvent(&event)) {
    if (event.type != YINPUT_DOWN && event.type != YINPUT_REPEAT) continue;
    const int32_t row = cursorRow, column = cursorColumn;
    switch (event.code) {
      case ACT_CURSOR_UP:
      case ACT_CURSOR_DOWN: {
        const int32_t to = event.code == ACT_CURSOR_UP ? row - 1 : row + 1;
        // Moving past the top or bottom row does nothing.
        if (to < 0 || to > kLastRow) break;
        const int32_t c = VerticalTarget(keys, row, to, column);
        // No column of the current key has a key in the target row, so the cursor stays.
        if (c < 0) break;
        cursorColumn = static_cast<uint8_t>(c);
        cursorRow = static_cast<uint8_t>(to);
        break;
      }
      case ACT_CURSOR_LEFT:
        if (column > 0) cursorColumn = static_cast<uint8_t>(LeftTarget(keys[row], column));
        break;
      case ACT_CURSOR_RIGHT:
        if (column < kLastColumn) cursorColumn = static_cast<uint8_t>(RightTarget(keys[row], column));
        break;
      case ACT_TYPE:
        // The cell's code may be 10, 11 or 12, which PutC turns into Enter, shift or caps.
        PutC(static_cast<char>(keys[row][column]), true);
        break;
      default:
        break;
    }
  }
  // The stylus: taps type the key under them, a held stylus only moves the cursor.
  auto cellAt = [&](int32_t x, int32_t y, int32_t& column, int32_t& row) {
    // Cells are 8 by 16 pixels; taps off the grid or on an empty cell are ignored.
    if (y < kKeysTop || y >= kKeysTop + 16 * (kLastRow + 1) || x < kKeysLeft || x >= kKeysLeft + 8 * (kLastColumn + 1))
      return false;
    column = (x - kKeysLeft) / 8;
    row = (y - kKeysTop) / 16;
    return keys[row][column] != 0;
  };
  while (input->GetClickEvent(&event)) {
    // Repeat events count as presses, so a held tap retypes its key.
    if (event.code != 0 || (event.type != YINPUT_DOWN && event.type != YINPUT_REPEAT)) continue;
    int32_t column, row;
    if (!cellAt(event.x, event.y, column, row)) continue;
    cursorColumn = static_cast<uint8_t>(column);
    cursorRow = static_cast<uint8_t>(row);
    PutC(static_cast<char>(keys[row][column]), true);
  }
  // A held stylus only moves the cursor to the cell under it, without typing.
  if (input->ClickHold(0)) {
    int32_t x, y, column, row;
    input->GetClickPosition(x, y);
    if (cellAt(x, y, column, row)) {
      cursorColumn = static_cast<uint8_t>(column);
      cursorRow = static_cast<uint8_t>(row);
    }
  }
  // Characters of a keyboard of the device; the key that types the cursor's
  // key is not a character as well.
  uint32_t key = 0;
  // GetChar returning 0 ends the loop.
  while (const uint32_t c = input->GetChar(&key)) {
    if (input->MappedTo(ACT_TYPE, key)) continue;
    if (c > 0xFF) continue;  // beyond the 8-bit queue
    PutC(static_cast<char>(c), false);
  }
}

// --- The volume slider ----------------------------------------------------------------

void ClassConsole::SetVolume(uint8_t volume) {
  // Without config nothing changes; the sound object is optional and only mirrors the stored
  // volume.
  if (data->config == nullptr) return;
  if (soundTarget == TARGET_SFX) {
    data->config[CFG_VOLUME_SFX] = volume;
    if (data->sound != nullptr) data->sound->VolumeSfx(volume);
  } else {
    data->config[CFG_VOLUME_BGM] = volume;
    if (data->sound != nullptr) data->sound->VolumeBgm(volume);
  }
}

// One step of direction, clamped to 0 to kMaxVolume; for effects each step adds elapsed to
// sampleTimer, so steady changes keep sounding samples.
void ClassConsole::VolumeStep(int32_t direction, uint32_t elapsed) {
  if (data->config == nullptr) return;
  const int32_t now = data->config[soundTarget == TARGET_SFX ? CFG_VOLUME_SFX : CFG_VOLUME_BGM];
  int32_t next = now + direction;
  if (next < 0) next = 0;
  if (next > kMaxVolume) next = kMaxVolume;
  if (soundTarget == TARGET_SFX) sampleTimer += elapsed;
  SetVolume(static_cast<uint8_t>(next));
}

void ClassConsole::VolumeRun(int32_t direction, uint32_t elapsed) {
  // repeat holds milliseconds and each 16 gives one step. Example: a wheel notch sets 48, giving
  // three steps and leaving 0.
  while (repeat >= 16) {
    VolumeStep(direction, elapsed);
    repeat -= 16;
  }
}

void ClassConsole::VolumeSlider(uint32_t elapsed) {
  value += elapsed;
  if (value > kSlideMs) value = kSlideMs;
  if (value < kSlideMs) return;
  ClassYInput* input = Input();
  if (input == nullptr) return;
  // A count above 1000 is dropped rather than run as dozens of steps at once.
  if (repeat > 1000) repeat = 0;
  const int32_t wheel = input->GetWheelScroll();
  const bool left = input->KeyHold(ACT_LEFT) != 0, right = input->KeyHold(ACT_RIGHT) != 0;
  int32_t tapX = 0, tapY = 0;
  const bool tap = TakeTap(tapX, tapY);
  const bool hold = input->ClickHold(0) != 0;
  // Priority: left key or wheel down, right key or wheel up, then the stylus; a held key
  // accumulates elapsed while the wheel jumps straight to 48.
  if (!left && wheel < 0) {
    repeat = 48;
    VolumeRun(-1, elapsed);
  } else if (left) {
    if (wheel < 0)
      repeat = 48;
    else
      repeat += elapsed;
    VolumeRun(-1, elapsed);
  } else if (right) {
    if (wheel > 0)
      repeat = 48;
    else
      repeat += elapsed;
    VolumeRun(1, elapsed);
  } else if (wheel > 0) {
    repeat = 48;
    VolumeRun(1, elapsed);
  } else if (tap || hold) {
    int32_t x = tapX, y = tapY;
    if (!tap) input->GetClickPosition(x, y);
    if (x >= kTrackLeft && x <= kTrackRight && y >= kTrackTop && y <= kTrackBottom) {
      // Maps x to volume: x 80 gives 0, x 160 gives (10240 - 5120) / 160 = 32, x 240 gives 64; the
      // ends of the track clamp.
      int32_t volume = (64 * x - 5120) / 160;
      if (volume < 0) volume = 0;
      if (volume > kMaxVolume) volume = kMaxVolume;
      if (soundTarget == TARGET_SFX) sampleTimer += elapsed;
      SetVolume(static_cast<uint8_t>(volume));
    } else if (tap) {
      Close(MODE_VOLUME_CLOSING);
      return;
    }
  } else {
    // With no input, 255 makes the next step or drag with any elapsed time sound a sample at once,
    // and repeat restarts so a new press counts from zero.
    sampleTimer = 255;
    repeat = 0;
  }
  // The sample: the random number is drawn whether or not the effect then
  // sounds (sound off, volume 0, a missing effect), so that a replay takes
  // the same numbers at any volume.
  if (sampleTimer > 255 && soundTarget == TARGET_SFX) {
    uint32_t pick = 0;
    if (data->coreData != nullptr && data->coreData->math != nullptr) pick = data->coreData->math->Rand();
    if (data->sound != nullptr) data->sound->PlaySfx(1 + (pick & 1));
    sampleTimer = 0;
  }
  // Confirm or either close key closes the slider, whatever else happened this frame.
  if (input->GetKeyPressCount(ACT_CONFIRM, false) != 0 || input->GetKeyPressCount(ACT_CLOSE_L, false) != 0 ||
      input->GetKeyPressCount(ACT_CLOSE_R, false) != 0)
    Close(MODE_VOLUME_CLOSING);
}

// --- The question and the help pages ------------------------------------------------------

void ClassConsole::Question() {
  ClassYInput* input = Input();
  if (input == nullptr || data->graphics == nullptr) return;
  const int32_t fW = data->graphics->GetFontWidth(0), fH = data->graphics->GetFontHeight(0);
  // Up, down or any wheel movement toggles between Yes (0) and No (1).
  if (input->GetKeyPressCount(ACT_UP, true) != 0 || input->GetKeyPressCount(ACT_DOWN, true) != 0 ||
      input->GetWheelScroll() != 0)
    value = value == 0 ? 1 : 0;
  int32_t x = 0, y = 0;
  const bool tap = TakeTap(x, y);
  if (!tap && input->ClickHold(0)) input->GetClickPosition(x, y);
  // The answer lines span y from 240 - 2.5 fH to 240 - fH / 2. Example: fH 8, y 225 gives (225 +
  // 20 - 240) / 8 = 0, Yes; y 230 gives 10 / 8 = 1, No.
  if ((tap || input->ClickHold(0)) && fH > 0 && x < 5 * fW + 86 && y >= 240 - (5 * fH) / 2 && y < 240 - fH / 2) {
    int32_t answer = (y + (5 * fH) / 2 - 240) / fH;
    if (answer > 1) answer = 1;
    value = static_cast<uint32_t>(answer);
    // A tap answers at once; a hold only highlights.
    if (tap) {
      mode = value == 0 ? MODE_CONFIRMED : MODE_IDLE;
      return;
    }
  }
  if (input->GetKeyPressCount(ACT_CONFIRM, false) != 0 || input->GetKeyPressCount(ACT_CLOSE_L, false) != 0 ||
      input->GetKeyPressCount(ACT_CLOSE_R, false) != 0)
    mode = value == 0 ? MODE_CONFIRMED : MODE_IDLE;
}

void ClassConsole::Help() {
  ClassYInput* input = Input();
  if (input == nullptr || data->graphics == nullptr) return;
  const int32_t fW = data->graphics->GetFontWidth(0), fH = data->graphics->GetFontHeight(0);
  // Counts the presses of one action, draining its events so none carry over.
  auto takePresses = [input](uint8_t action) {
    int32_t n = 0;
    while (const uint32_t type = input->GetKeyEvent(action))
      if (type == YINPUT_DOWN) ++n;
    return n;
  };
  int32_t page = static_cast<int32_t>(value);
  // Right turns forward and left back; a positive wheel value turns back. The result is clamped to
  // pages 0 to 2.
  page += takePresses(ACT_RIGHT) - takePresses(ACT_LEFT) - input->GetWheelScroll();
  if (page < 0) page = 0;
  if (page > 2) page = 2;
  value = static_cast<uint32_t>(page);
  if (input->GetKeyPressCount(ACT_CONFIRM, false) != 0 || input->GetKeyPressCount(ACT_CLOSE_L, false) != 0 ||
      input->GetKeyPressCount(ACT_CLOSE_R, false) != 0) {
    mode = MODE_IDLE;
    return;
  }
  int32_t x, y;
  if (!TakeTap(x, y)) return;
  // A tap outside the panel closes the help.
  if (x < 156 - 10 * fW || y < 116 - 9 * fH || x >= 164 + 10 * fW || y >= 124 + 9 * fH) {
    mode = MODE_IDLE;
    return;
  }
  const int32_t line = y + 9 * fH - 120;
  if (line >= 17 * fH && line < 18 * fH) {
    if (x < 160 && value > 0) --value;
    if (x >= 160 && value < 2) ++value;
  }
}

// --- Drawing ---------------------------------------------------------------------------

void ClassConsole::RenderAll(Y2DSurface* dest) {
  if (dest == nullptr || data == nullptr || data->graphics == nullptr) return;
  ClassGraphics& g = *data->graphics;
  const int32_t fW = g.GetFontWidth(0), fH = g.GetFontHeight(0);
  auto outline = [&](int32_t l, int32_t t, int32_t r, int32_t b, uint32_t colour) {
    g.DrawRectangle(dest, l, t, r, b, colour);
  };
  switch (mode) {
    case MODE_MESSAGE: {
      // Room for the message plus the newlines WrapMessage inserts.
      char shown[2 * kMessageSize];
      const int32_t lines = static_cast<int32_t>(WrapMessage(shown));
      if (lines == 0) break;
      // An opaque band of its own, reaching at least as high as the band of
      // the title's caption: nothing under it shows between the letters.
      int32_t top = 236 - lines * fH;
      // The band's top is never below the caption's top.
      if (top > g.CaptionTop()) top = g.CaptionTop();
      g.DrawBar(dest, 0, top, 320, 240, kPanel);
      g.DrawLine(dest, 0, top, 319, top, 0x000000);
      g.DrawLine(dest, 0, top + 1, 319, top + 1, 0xFFFFFF);
      // The lines centred, the last on the screen's bottom line.
      const char* line = shown;
      for (int32_t i = 0; i < lines; ++i) {
        char text[kMessageSize];
        const size_t n = std::strcspn(line, "\n");
        std::memcpy(text, line, n);
        text[n] = 0;
        // Each line is centred on x 160 and the last sits fH above the bottom edge.
        g.DrawFont(dest, 0, 160 - g.GetFontWidth(0, text) / 2, 240 - (lines - i) * fH, text);
        line += n + (line[n] != 0 ? 1 : 0);
      }
      break;
    }
    case MODE_KEYBOARD_CLOSING:
      // The keyboard slides out by drawing it with the remaining slide time.
      if (value < kSlideMs) g.DrawKeyboard(dest, kSlideMs - value, shiftState != 0 ? 1 : 0);
      break;
    case MODE_INPUT: {
      const uint32_t slide = value < kSlideMs ? value : kSlideMs;
      const uint32_t layout = shiftState != 0 ? 1 : 0;
      g.DrawKeyboard(dest, slide, layout);
      g.DrawKBChar(dest, cursorColumn, cursorRow, layout, slide, false, true);
      break;
    }
    case MODE_VOLUME:
    case MODE_VOLUME_CLOSING: {
      // Clamps so the closing slide's kSlideMs - value never goes negative.
      if (value > kSlideMs) value = kSlideMs;
      const int32_t t = mode == MODE_VOLUME ? static_cast<int32_t>(value) : static_cast<int32_t>(kSlideMs - value);
      // The panel grows with t; at t 250 its half-sizes reach 106 and 8 pixels.
      const int32_t w = t * 106 / 250, h = t * 8 / 250;
      g.DrawAlphaBar(dest, 160 - w, 120 - h, 160 + w, 120 + h, kPanel, 192);
      outline(159 - w, 119 - h, 161 + w, 121 + h, 0xFFFFFF);
      outline(158 - w, 118 - h, 162 + w, 122 + h, 0x000000);
      if (t >= 250 && data->config != nullptr) {
        const int32_t a = 3 * w / 4;
        const int32_t v = data->config[soundTarget == TARGET_SFX ? CFG_VOLUME_SFX : CFG_VOLUME_BGM];
        // Example: w 106 gives a 79; v 64 gives (64 × 106 × 3) >> 7 = 159 and k 240, v 0 gives k
        // 81, matching the tap mapping's 80 to 240.
        const int32_t k = ((v * w * 3) >> 7) - a + 160;
        g.DrawLine(dest, 160 - a, 120, 160 + a, 120, 0xFFFFFF);
        g.DrawLine(dest, k, 116, k, 124, 0xFFFFFF);
      }
      break;
    }
    case MODE_QUESTION: {
      g.DrawAlphaBar(dest, 0, 236 - 4 * fH, 320, 240, kPanel, 192);
      g.DrawLine(dest, 0, 236 - 4 * fH, 319, 236 - 4 * fH, 0x000000);
      g.DrawLine(dest, 0, 237 - 4 * fH, 319, 237 - 4 * fH, 0xFFFFFF);
      // This x is also where the hit test for the answers starts.
      const int32_t x = fW + 86;
      g.DrawFont(dest, 0, x, 240 - 4 * fH, "Are you sure?");
      auto answer = [&](const char* text, int32_t y, bool selected) {
        if (selected)
          g.DrawFont(dest, 0, x, y, text);
        else
          g.DrawFontColor(dest, 0, x, y, text, kGrey);
      };
      answer("Yes", 240 - (5 * fH) / 2, value == 0);
      answer("No", 240 - (3 * fH) / 2, value != 0);
      break;
    }
    case MODE_HELP: {
      // The same box that Help uses for its tap test.
      const int32_t l = 156 - 10 * fW, t = 116 - 9 * fH, r = 164 + 10 * fW, b = 124 + 9 * fH;
      g.DrawAlphaBar(dest, l, t, r, b, helpColour, 224);
      outline(l, t, r, b, 0x000000);
      outline(l + 1, t + 1, r - 1, b - 1, 0xFFFFFF);
      // value is already clamped by Help; the modulo keeps the page index within helpText when
      // drawing.
      const uint32_t page = value % kHelpPages;
      g.DrawFont(dest, 0, 160 - 10 * fW, 120 - 9 * fH, helpText[page]);
      if (page != 0) g.DrawFont(dest, 0, 160 - 10 * fW, 120 + 8 * fH, "< Previous");
      if (page != 2) g.DrawFont(dest, 0, 160 + 4 * fW, 120 + 8 * fH, "Next >");
      break;
    }
    case MODE_SETKEY: {
      const int32_t l = 156 - 8 * fW, t = 116 - 2 * fH, r = 164 + 8 * fW, b = 124 + 2 * fH;
      g.DrawAlphaBar(dest, l, t, r, b, 0x404040, 192);
      outline(l, t, r, b, 0x000000);
      outline(l + 1, t + 1, r - 1, b - 1, 0xFFFFFF);
      g.DrawFont(dest, 0, 160 - (13 * fW) / 2, 120 - 2 * fH, " Press a key\nto assign to:");
      struct Name {
        const char* text;
        int32_t halfWidths;  // the name's left end: 160 - halfWidths * fW / 2
      };
      static const Name kNames[] = {
          {"'Fire'", 14},      {"'Jump'", 13},       {"'Weapon'", 8},   {"'Pause'", 7},
          {"'Jump left'", 11}, {"'Jump right'", 12}, {"'Climb up'", 12}, {"'Climb down'", 12},
          {"'Move left'", 12}, {"'Move right'", 12},
      };
      // An action index outside the table draws only the prompt.
      if (value < sizeof kNames / sizeof kNames[0])
        g.DrawFont(dest, 0, 160 - (kNames[value].halfWidths * fW) / 2, 120 + fH, kNames[value].text);
      break;
    }
    default:
      break;
  }
}
