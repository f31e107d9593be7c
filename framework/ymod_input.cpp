/*
 * Turns key codes, stylus clicks, wheel notches, tilt and typed characters into per-action hold
 * words and a queue of events for the application to read. Key events reach actions through the
 * mapping list. OnKeyDown and OnKeyUp set or clear each matching mapping's down bit, update the
 * action's hold word, and queue one event per mapping. CheckRepeat ages every held word and queues
 * repeats. The Get methods either count queued events or take them out in order. Key names come
 * from a buffer that LoadKeyDescriptor builds and GetKeyName reads through nameOffsets.
 */
#include "framework/ymod_input.h"

#include <cstdarg>
#include <new>

#include "foundation/ymod_memory.h"

// LoadKeyDescriptor gives each nonempty line the next id from 96 on, so "Up" becomes id 96 and
// "Down" id 97; the constructor loads this list.
const char16_t ykeydescriptorlist[] =
    u"Up\nDown\nLeft\nRight\nF1\nF2\nF3\nF4\nF5\nF6\nF7\nF8\nF9\nF10\nF11\nF12\nTab\nSpace\nEnter\nShift\n"
    u"Control\nAlt\nEsc\nInsert\nDelete\nHome\nEnd\nPageup\nPagedown\nCapslock\nNumlock\nScroll lock\n"
    u"Printscreen\nPause\nBackspace\nSoftkey 1\nSoftkey 2\nSoftkey 3\nSoftkey 4\nMenu\nStart\nSelect\n"
    u"Jog up\nJog down\nJog\nVolume up\nVolume down\nPower\nPlay\nRewind\nForward\nStop\n";

namespace {


// The mapping word's bit 8: set while the mapped key is down, so ReleaseAction can tell whether
// another key still holds the action.
constexpr uint32_t kDown = 0x100;
// LoadKeyDescriptor reads no further than this many units even without a terminator.
constexpr uint32_t kMaxListUnits = 65536;
constexpr uint32_t kSingleChars = 96;  // ids 0-95: the characters 32-127
// Ids 96 up to kIds - 1 (159) are named by list lines; later lines get no id.
constexpr uint32_t kFirstLineId = 96;
constexpr uint32_t kIds = 160;

// A mapping word keeps the action in bits 0-7 and the key code in bits 16-31; a hold word counts
// as held when its low byte is nonzero.
uint8_t ActionOf(uint32_t mapping) { return static_cast<uint8_t>(mapping & 0xFF); }
uint32_t KeyOf(uint32_t mapping) { return mapping >> 16; }
bool Held(uint32_t hold) { return (hold & 0xFF) != 0; }

// The default mappings: action, then the keys, 0 ending each row.
constexpr uint8_t kDefaults[][5] = {
    {0xA0, 1}, {0xA1, 5}, {0xA2, 3}, {0xA3, 7}, {0xA4, 24}, {0xA5, 23}, {0xA6, 11}, {0xA7, 12},
    {0xC0, 1}, {0xC1, 5}, {0xC2, 3}, {0xC3, 7}, {0xC4, 28, 14, 16}, {0xC5, 13, 15}, {0xC9, 28, 14, 16},
    {0xC6, 11}, {0xC7, 12}, {0xC8, 28, 14}, {0xD0, 1}, {0xD1, 5}, {0xD2, 3}, {0xD3, 7},
    {0xD4, 14, 15, 11}, {0xD5, 13, 16, 12, 10}, {0xD6, 9},
};

// Action C8 (200) also keeps characters of its keys out of the queue.
constexpr uint8_t kCharStopAction = 0xC8;

}  // namespace

// Up, Left, Down, Right; Start, Select, L, R, A, B, X, Y; Volume down and up; Enter.
const uint8_t ykeynamelist[256] = {0,   96,  0,  98, 0,  97, 0,  99, 0, 136, 137, 44, 50, 33, 34,  56,
                                   57,  0,   0,  0,  0,  0,  0,  142, 141, 0, 0, 0,  114};

// The names buffer starts null, and the default list is loaded at once so GetKeyName has names
// from the start; repeats come after 300 ms, then every 100 ms.
ClassYInput::ClassYInput()
    : events(),
      mappings(),
      holds(),
      charParams(),
      nameOffsets(),
      chars(),
      names(nullptr),
      clickX(0),
      clickY(0),
      tiltX(0),
      tiltY(0),
      wheel(0),
      firstRepeatDelay(300),
      repeatDelay(100),
      lastKey(0),
      mappingCount(0),
      eventCount(0),
      charCount(0) {
  LoadKeyDescriptor(ykeydescriptorlist);
}

ClassYInput::~ClassYInput() { ClassYMemory::DeAlloc(names); }

// A full queue drops the new event without notice; every event carries the stylus position current
// at queuing time.
void ClassYInput::Queue(uint8_t type, uint8_t code) {
  if (eventCount >= YINPUT_QUEUE) return;
  events[eventCount++] = Y_INPUTEVENT{clickX, clickY, type, code};
}

// Duplicates are not checked, so the same pair can be added twice and then queues two events per
// press. Example: action 3 with key 0x41 is stored as 0x00410003.
uint32_t ClassYInput::AddKeyMapping(uint8_t action, uint32_t key) {
  if (action >= YINPUT_ACTIONS || mappingCount >= YINPUT_MAPPINGS || key > 0xFFFF) return 0;
  mappings[mappingCount++] = action | key << 16;
  return 1;
}

// Each further key is read as unsigned int; with count 1 only key is added.
uint32_t ClassYInput::AddKeyMapping(uint8_t action, uint32_t count, uint32_t key, ...) {
  if (count == 0) return 0;
  uint32_t result = AddKeyMapping(action, key);
  va_list keys;
  va_start(keys, key);
  for (uint32_t i = 1; i < count && result != 0; ++i) result = AddKeyMapping(action, va_arg(keys, unsigned int));
  va_end(keys);
  return result;
}

// An action is released unless another of its mappings is still down.
void ClassYInput::ReleaseAction(uint8_t action) {
  for (uint32_t i = 0; i < mappingCount; ++i)
    if (ActionOf(mappings[i]) == action && (mappings[i] & kDown)) return;
  // Clears the whole word, so the repeat count and held time also start over on the next press.
  holds[action] = 0;
}

void ClassYInput::RemoveAt(uint32_t index) {
  // Shifting keeps the remaining mappings in their order, which is the order their events are
  // queued in.
  for (uint32_t i = index; i + 1 < mappingCount; ++i) mappings[i] = mappings[i + 1];
  --mappingCount;
}

uint32_t ClassYInput::RemoveKeyMapping(uint32_t key) {
  uint32_t removed = 0;
  for (uint32_t i = 0; i < mappingCount;) {
    if (KeyOf(mappings[i]) != key) {
      ++i;
      continue;
    }
    // The down bit goes first so this mapping no longer counts as holding its action when
    // ReleaseAction looks. No up event is queued.
    mappings[i] &= ~kDown;
    ReleaseAction(ActionOf(mappings[i]));
    RemoveAt(i);  // the next mapping moved into place i
    removed = 1;
  }
  return removed;
}

uint32_t ClassYInput::RemoveActionMapping(uint8_t action) {
  uint32_t removed = 0;
  for (uint32_t i = 0; i < mappingCount;) {
    if (ActionOf(mappings[i]) != action) {
      ++i;
      continue;
    }
    mappings[i] &= ~kDown;
    // While other mappings of the action still carry a down bit the hold stays; it drops when the
    // last of them is cleared and removed.
    ReleaseAction(action);
    RemoveAt(i);
    removed = 1;
  }
  return removed;
}

uint32_t ClassYInput::MappedTo(uint8_t action, uint32_t key) const {
  for (uint32_t i = 0; i < mappingCount; ++i)
    if (ActionOf(mappings[i]) == action && KeyOf(mappings[i]) == key) return 1;
  return 0;
}

void ClassYInput::SetDefaultMappings() {
  for (const auto& row : kDefaults)
    for (int k = 1; k < 5 && row[k] != 0; ++k) AddKeyMapping(row[0], row[k]);
}

// Fields not set below stay 0 from the reset.
void ClassYInput::GetButtonList(YBUTTONLIST* list) const {
  if (list == nullptr) return;
  *list = YBUTTONLIST{};
  list->keyA = 13;
  list->keyB = 14;
  list->keyX = 15;
  list->keyStart = 9;
  list->keyUp = 1;
  list->keyDown = 5;
  list->keyLeft = 3;
  list->keyRight = 7;
  list->keyL = 11;
  list->keyR = 12;
}

uint32_t ClassYInput::KeyHold(uint8_t action) const {
  // The low byte only, so the result is 1 while held and 0 otherwise; the repeat count and time
  // are masked off.
  return action < YINPUT_ACTIONS ? holds[action] & 0xFF : 0;
}

uint32_t ClassYInput::ClickHold(uint8_t button) const {
  if (button > 3) return 0;
  // A held button 0 answers 1 for any button asked; button 0 also answers 1 when any of buttons
  // 1-3 is held.
  if (Held(holds[YINPUT_STYLUS])) return 1;
  if (button == 0) {
    for (uint32_t b = 1; b < 4; ++b)
      if (Held(holds[YINPUT_STYLUS + b])) return 1;
    return 0;
  }
  return Held(holds[YINPUT_STYLUS + button]) ? 1 : 0;
}

uint32_t ClassYInput::GetKeyEvent(uint8_t action) {
  if (action >= YINPUT_ACTIONS) return 0;
  for (uint32_t i = 0; i < eventCount; ++i) {
    if (events[i].code != action) continue;
    const uint32_t type = events[i].type;
    // The later events move down one place, so the queue keeps its order for the next read.
    for (uint32_t j = i; j + 1 < eventCount; ++j) events[j] = events[j + 1];
    --eventCount;
    return type;
  }
  return 0;
}

uint32_t ClassYInput::GetKeyEvent(Y_INPUTEVENT* event) {
  for (uint32_t i = 0; i < eventCount; ++i) {
    // Stylus events (224 and on) are left in place for GetClickEvent.
    if (events[i].code >= YINPUT_ACTIONS) continue;
    if (event != nullptr) *event = events[i];
    for (uint32_t j = i; j + 1 < eventCount; ++j) events[j] = events[j + 1];
    --eventCount;
    return 1;
  }
  return 0;
}

uint32_t ClassYInput::GetClickEvent(Y_INPUTEVENT* event) {
  for (uint32_t i = 0; i < eventCount; ++i) {
    const uint32_t code = events[i].code;
    // Codes 224-226 only; the copy's code becomes 0-2, and the queued event itself keeps 224-226.
    if (code < YINPUT_STYLUS || code > YINPUT_STYLUS + 2) continue;
    if (event != nullptr) {
      *event = events[i];
      event->code = static_cast<uint8_t>(code - YINPUT_STYLUS);
    }
    for (uint32_t j = i; j + 1 < eventCount; ++j) events[j] = events[j + 1];
    --eventCount;
    return 1;
  }
  return 0;
}

uint32_t ClassYInput::GetKeyPressCount(uint8_t action, bool withRepeats) const {
  if (action >= YINPUT_ACTIONS) return 0;
  uint32_t n = 0;
  // Counts without removing. Double taps and ups are never counted.
  for (uint32_t i = 0; i < eventCount; ++i)
    if (events[i].code == action &&
        (events[i].type == YINPUT_DOWN || (withRepeats && events[i].type == YINPUT_REPEAT)))
      ++n;
  return n;
}

uint32_t ClassYInput::GetClickPressCount(int32_t& x, int32_t& y, uint8_t button, bool withRepeats) const {
  x = clickX;
  y = clickY;
  if (button > 3) return 0;
  uint32_t n = 0;
  for (uint32_t i = 0; i < eventCount; ++i) {
    const uint32_t code = events[i].code;
    const bool ofButton = button == 0 ? code >= YINPUT_STYLUS + 1 && code <= YINPUT_STYLUS + 3
                                      : code == YINPUT_STYLUS + button;
    if (!ofButton) continue;
    // Each down overwrites the position, so x and y end at the last down in queue order, or at the
    // current position when there is none.
    if (events[i].type == YINPUT_DOWN) {
      x = events[i].x;
      y = events[i].y;
      ++n;
    } else if (withRepeats && events[i].type == YINPUT_REPEAT) {
      ++n;
    }
  }
  return n;
}

uint32_t ClassYInput::GetChar(uint32_t* key) {
  if (charCount == 0) return 0;
  const uint32_t ch = chars[0];
  if (key != nullptr) *key = charParams[0];
  // Characters and their key codes are shifted together, so the two arrays stay paired in arrival
  // order.
  for (uint32_t i = 0; i + 1 < charCount; ++i) {
    chars[i] = chars[i + 1];
    charParams[i] = charParams[i + 1];
  }
  --charCount;
  return ch;
}

void ClassYInput::GetClickPosition(int32_t& x, int32_t& y) const {
  x = clickX;
  y = clickY;
}

// wheel counts notches, not amounts; reading it resets it to 0.
int32_t ClassYInput::GetWheelScroll() {
  const int32_t n = wheel;
  wheel = 0;
  return n;
}

void ClassYInput::GetTiltAngle(int32_t& x, int32_t& y) const {
  x = tiltX;
  y = tiltY;
}

uint32_t ClassYInput::GetTiltData(YCD*, int32_t*, int32_t*) const { return 3; }

void ClassYInput::SetRepeatRates(uint32_t, uint32_t) {}

void ClassYInput::GetKeyName(int32_t code, char16_t* text) const {
  if (text == nullptr) return;
  if (code == 0) {
    const char16_t none[] = u"None";
    for (int i = 0; i < 5; ++i) text[i] = none[i];
    return;
  }
  // Only codes 1-255 have a slot in the table; negative ones never look.
  const uint32_t id = code > 0 && code < 256 ? ykeynamelist[code] : 0;
  if (id >= 1 && id < kIds && names != nullptr && nameOffsets[id] != 0) {  // ids 96 on may have no line
    const char16_t* name = names + nameOffsets[id];
    // At most 63 units are copied, which leaves room for the terminator in YINPUT_KEYNAME_MAX.
    uint32_t n = 0;
    while (n + 1 < YINPUT_KEYNAME_MAX && name[n] != 0) {
      text[n] = name[n];
      ++n;
    }
    text[n] = 0;
    return;
  }
  char digits[12];
  // Negating in unsigned arithmetic also covers INT32_MIN: its magnitude of 2147483648 needs 10
  // digits and fits in digits.
  uint32_t magnitude = code < 0 ? 0u - static_cast<uint32_t>(code) : static_cast<uint32_t>(code);
  int d = 0;
  do {
    digits[d++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  uint32_t n = 0;
  // Example: code -42 gives the digits '2', '4', written back to front as "#-42".
  text[n++] = u'#';
  if (code < 0) text[n++] = u'-';
  while (d > 0) text[n++] = static_cast<char16_t>(digits[--d]);
  text[n] = 0;
}

void ClassYInput::GetKeyName(int32_t code, char* text) const {
  if (text == nullptr) return;
  char16_t wide[YINPUT_KEYNAME_MAX];
  GetKeyName(code, wide);
  uint32_t n = 0;
  // The loop copies the terminator too, and units above 255 keep only their low byte.
  do {
    text[n] = static_cast<char>(wide[n] & 0xFF);
  } while (wide[n++] != 0);
}

void ClassYInput::LoadKeyDescriptor(const char16_t* list) {
  uint32_t length = 0;
  if (list != nullptr)
    while (length < kMaxListUnits && list[length] != 0) ++length;
  // The buffer holds 96 two-unit strings (a character and 0) for ids 0-95, then a copy of the list
  // with line breaks turned into 0.
  const uint32_t units = kSingleChars * 2 + length + 1;
  auto* buffer = static_cast<char16_t*>(ClassYMemory::Alloc(units * sizeof(char16_t)));
  if (buffer == nullptr) return;  // the old names stay
  ClassYMemory::DeAlloc(names);
  names = buffer;
  // Offset 0 belongs to id 0's own string, and list lines start at 192 or later, so 0 can mark an
  // id without a line.
  for (uint32_t i = 0; i < kIds; ++i) nameOffsets[i] = 0;
  for (uint32_t id = 0; id < kSingleChars; ++id) {
    buffer[2 * id] = static_cast<char16_t>(32 + id);
    buffer[2 * id + 1] = 0;
    nameOffsets[id] = 2 * id;
  }
  char16_t* copy = buffer + kSingleChars * 2;
  uint32_t id = kFirstLineId;
  bool lineStart = true;
  for (uint32_t i = 0; i < length; ++i) {
    const char16_t c = list[i];
    // A CR LF pair gives an empty run; because lineStart only claims an id at a character that is
    // not a break, empty lines use no id.
    if (c == 10 || c == 13) {
      copy[i] = 0;
      lineStart = true;
      continue;
    }
    copy[i] = c;
    // Example: "Up\nDown" puts "Up" at 192 for id 96 and "Down" at 195 for id 97.
    if (lineStart && id < kIds) nameOffsets[id++] = kSingleChars * 2 + i;
    lineStart = false;
  }
  copy[length] = 0;
}

// Each byte is widened as unsigned, 0-255, into a temporary list that is freed after loading; a
// failed allocation keeps the old names.
void ClassYInput::LoadKeyDescriptor(const char* list) {
  uint32_t length = 0;
  if (list != nullptr)
    while (length < kMaxListUnits && list[length] != 0) ++length;
  auto* wide = static_cast<char16_t*>(ClassYMemory::Alloc((length + 1) * sizeof(char16_t)));
  if (wide == nullptr) return;
  for (uint32_t i = 0; i < length; ++i) wide[i] = static_cast<unsigned char>(list[i]);
  wide[length] = 0;
  LoadKeyDescriptor(wide);
  ClassYMemory::DeAlloc(wide);
}

void ClassYInput::OnKeyDown(uint32_t key) {
  // Key code 0 is ignored, so a mapping to key 0 never fires, and lastKey keeps its old value.
  if (key == 0) return;
  lastKey = key;
  for (uint32_t i = 0; i < mappingCount; ++i) {
    if (KeyOf(mappings[i]) != key) continue;
    mappings[i] |= kDown;
    const uint8_t action = ActionOf(mappings[i]);
    // An action that is already held keeps its word, so a second key or a repeated down from the
    // platform does not restart the repeat timer.
    if (action < YINPUT_ACTIONS && !Held(holds[action])) holds[action] = 1;
  }
  // One down event per matching mapping: a key mapped to two actions queues two events.
  for (uint32_t i = 0; i < mappingCount; ++i)
    if (KeyOf(mappings[i]) == key && ActionOf(mappings[i]) < YINPUT_ACTIONS)
      Queue(YINPUT_DOWN, ActionOf(mappings[i]));
}

void ClassYInput::OnKeyUp(uint32_t key) {
  if (key == 0 || mappingCount == 0) return;
  for (uint32_t i = 0; i < mappingCount; ++i) {
    if (KeyOf(mappings[i]) != key || ActionOf(mappings[i]) >= YINPUT_ACTIONS) continue;
    // Mappings with actions of 224 or more are neither released nor queued here.
    mappings[i] &= ~kDown;
    ReleaseAction(ActionOf(mappings[i]));
  }
  for (uint32_t i = 0; i < mappingCount; ++i)
    if (KeyOf(mappings[i]) == key && ActionOf(mappings[i]) < YINPUT_ACTIONS)
      Queue(YINPUT_UP, ActionOf(mappings[i]));
}

void ClassYInput::Click(int32_t x, int32_t y, uint8_t button, uint8_t type) {
  // The position is stored before queuing, so the event carries the click's own coordinates; it is
  // stored even for a button above 3.
  clickX = x;
  clickY = y;
  if (button > 3) return;
  // An up clears the whole word; a down or double tap only sets it if the button is not yet held.
  if (type == YINPUT_UP)
    holds[YINPUT_STYLUS + button] = 0;
  else if (!Held(holds[YINPUT_STYLUS + button]))
    holds[YINPUT_STYLUS + button] = 1;
  Queue(type, static_cast<uint8_t>(YINPUT_STYLUS + button));
}

void ClassYInput::OnClickDown(int32_t x, int32_t y, uint8_t button) { Click(x, y, button, YINPUT_DOWN); }
void ClassYInput::OnClickDouble(int32_t x, int32_t y, uint8_t button) { Click(x, y, button, YINPUT_DOUBLE); }
void ClassYInput::OnClickUp(int32_t x, int32_t y, uint8_t button) { Click(x, y, button, YINPUT_UP); }

void ClassYInput::OnClickMove(int32_t x, int32_t y) {
  clickX = x;
  clickY = y;
}

void ClassYInput::OnWheelScroll(int32_t amount) {
  // Each call moves the count by at most one notch: amounts 120, -240 and 40 add up to 1.
  if (amount < 0) --wheel;
  if (amount > 0) ++wheel;
}

void ClassYInput::OnTilt(int32_t x, int32_t y) {
  tiltX = x;
  tiltY = y;
}

void ClassYInput::PutChar(char16_t ch, uint32_t key) {
  // A character is dropped when the queue is full or when its key is mapped to action 0xC8.
  if (charCount >= YINPUT_QUEUE || MappedTo(kCharStopAction, key)) return;
  chars[charCount] = ch;
  charParams[charCount] = key;
  ++charCount;
}

void ClassYInput::CheckRepeat(uint32_t elapsed) {
  for (uint32_t i = 0; i < 240; ++i) {
    uint32_t h = holds[i];
    if (!Held(h)) continue;
    // The held time saturates at 65535; the second test catches a sum that wrapped past 32 bits.
    uint32_t ms = (h >> 16) + elapsed;
    if (ms > 0xFFFF || ms < elapsed) ms = 0xFFFF;
    uint32_t count = (h >> 8) & 0xFF;
    // Example: with 16 ms frames the time reaches 304 on the 19th frame, so the first repeat comes
    // then; every later repeat needs 100 ms, which is 7 frames (112 ms). Setting ms to 0 drops the
    // overshoot.
    if (ms >= (count == 0 ? firstRepeatDelay : repeatDelay)) {
      ms = 0;
      count = (count + 1) & 0xFF;  // after 255 the next repeat waits the first delay again
      Queue(YINPUT_REPEAT, static_cast<uint8_t>(i));
    }
    // The loop covers all 240 words, so held stylus buttons also repeat, with codes 224 and on.
    holds[i] = (h & 0xFF) | count << 8 | ms << 16;
  }
}

void ClassYInput::ResetEvents() {
  // Holds and the down bits stay, so keys held across frames keep repeating.
  eventCount = 0;
  charCount = 0;
  lastKey = 0;
}

void ClassYInput::ResetState() {
  // Every hold and down bit is cleared without queuing up events; position, tilt and mappings
  // stay.
  for (uint32_t& h : holds) h = 0;
  for (uint32_t i = 0; i < mappingCount; ++i) mappings[i] &= ~kDown;
  wheel = 0;
  lastKey = 0;
  eventCount = 0;
  charCount = 0;
}
