// ClassYInput: key codes, stylus, wheel, tilt and typed characters turned into
// actions. Up to 128 mappings tie a key code to one of 224 actions; each
// action keeps a hold word (held, repeat count, milliseconds held); a queue
// of up to 32 events a frame carries the downs, ups, repeats and double taps
// of actions and stylus buttons to the application, which drains it in
// OnNextFrame. The framework feeds the event entry points (OnKeyDown ...),
// calls CheckRepeat before and ResetEvents after every frame, and ResetState
// when the application comes back from inactive or suspended.
// Main thread only.
#pragma once
#include <cstdint>

#include "foundation/records/yinputrecords.h"  // YBUTTONLIST, the device's buttons in their roles

// One queued input event, copied out whole.
struct Y_INPUTEVENT {
  int32_t x;  // the stylus position when the event was queued
  int32_t y;
  uint8_t type;  // YINPUT_DOWN ... YINPUT_UP
  uint8_t code;  // action 0-223 for key events, 224 + button for stylus events
};

enum : uint8_t {
  YINPUT_DOWN = 1,
  YINPUT_DOUBLE = 2,
  YINPUT_REPEAT = 3,
  YINPUT_UP = 4,
};

constexpr uint32_t YINPUT_ACTIONS = 224;    // key actions 0-223
constexpr uint32_t YINPUT_STYLUS = 224;     // hold words 224-227: stylus buttons 0-3
constexpr uint32_t YINPUT_MAPPINGS = 128;
constexpr uint32_t YINPUT_QUEUE = 32;       // events and characters a frame
constexpr uint32_t YINPUT_KEYNAME_MAX = 64; // GetKeyName writes at most this many units, terminator included

// The names of the key-name ids 96 on, one a line.
extern const char16_t ykeydescriptorlist[];
// The key-name id of each key code below 256 (0: no name).
extern const uint8_t ykeynamelist[256];

class ClassYInput {
 public:
  ClassYInput();
  ~ClassYInput();
  ClassYInput(const ClassYInput&) = delete;
  ClassYInput& operator=(const ClassYInput&) = delete;

  // Mappings. 1 added; 0 for an action above 223, a key code above 65535
  // (a mapping holds 16 bits of it) or a full list.
  uint32_t AddKeyMapping(uint8_t action, uint32_t key);
  // Adds count keys (further arguments, each an int or uint32_t) one by one,
  // stopping at the first failure; the last add's result, 0 for count 0.
  uint32_t AddKeyMapping(uint8_t action, uint32_t count, uint32_t key, ...);
  // Every mapping of the key / action: released as a key-up would, removed.
  // 1 when any was removed.
  uint32_t RemoveKeyMapping(uint32_t key);
  uint32_t RemoveActionMapping(uint8_t action);
  uint32_t MappedTo(uint8_t action, uint32_t key) const;
  // The console's default mappings (36), each skipped while the list is full.
  void SetDefaultMappings();
  // The device's buttons in their roles.
  void GetButtonList(YBUTTONLIST* list) const;

  // Queries.
  uint32_t KeyHold(uint8_t action) const;
  uint32_t ClickHold(uint8_t button) const;
  // The type of the first queued event of the action, removed; 0 when none.
  uint32_t GetKeyEvent(uint8_t action);
  // The first queued key event (code below 224), removed: 1, or 0 when none.
  uint32_t GetKeyEvent(Y_INPUTEVENT* event);
  // The first queued event of stylus button 0, 1 or 2, removed, its code
  // turned into the button number: 1, or 0 when none.
  uint32_t GetClickEvent(Y_INPUTEVENT* event);
  uint32_t GetKeyPressCount(uint8_t action, bool withRepeats) const;
  uint32_t GetClickPressCount(int32_t& x, int32_t& y, uint8_t button, bool withRepeats) const;
  // The first queued character (0 when none), removed; key gets its key code.
  uint32_t GetChar(uint32_t* key);
  uint32_t GetLastKey() const { return lastKey; }
  void GetClickPosition(int32_t& x, int32_t& y) const;
  int32_t GetWheelScroll();  // the count since the last read, then 0
  void GetTiltAngle(int32_t& x, int32_t& y) const;
  uint32_t GetTiltData(struct YCD* ycd, int32_t* x, int32_t* y) const;  // 3: no tilt data on this console
  void SetRepeatRates(uint32_t first, uint32_t next);                    // does nothing: the delays are fixed

  // "None" for 0, the loaded name of a code below 256 that has one, else "#"
  // and the decimal code (negative codes too); text needs room for
  // YINPUT_KEYNAME_MAX units. Names longer than that are cut.
  void GetKeyName(int32_t code, char16_t* text) const;
  void GetKeyName(int32_t code, char* text) const;  // units above 255 keep their low 8 bits
  // Names for the ids 96 on: one a line, empty lines skipped, ids above 159
  // dropped; ids 0-95 are the characters 32-127. Lists are read up to
  // 65536 units.
  void LoadKeyDescriptor(const char16_t* list);
  void LoadKeyDescriptor(const char* list);

  // Event entry points (the framework's core-event dispatch).
  void OnKeyDown(uint32_t key);
  void OnKeyUp(uint32_t key);
  void OnClickDown(int32_t x, int32_t y, uint8_t button);
  void OnClickUp(int32_t x, int32_t y, uint8_t button);
  void OnClickDouble(int32_t x, int32_t y, uint8_t button);
  void OnClickMove(int32_t x, int32_t y);
  void OnWheelScroll(int32_t amount);
  void OnTilt(int32_t x, int32_t y);
  void PutChar(char16_t ch, uint32_t key);

  // Frame entry points.
  void CheckRepeat(uint32_t elapsed);
  void ResetEvents();
  void ResetState();

  // Fields, in order. A mapping word: bits 0-7 action, bit 8 the key is
  // down, bits 16-31 key code. A hold word: bits 0-7 held, 8-15 repeat
  // count, 16-31 milliseconds held (stops at 65535).
  Y_INPUTEVENT events[YINPUT_QUEUE];
  uint32_t mappings[YINPUT_MAPPINGS];
  uint32_t holds[240];
  uint32_t charParams[YINPUT_QUEUE];
  uint32_t nameOffsets[160];
  char16_t chars[YINPUT_QUEUE];
  char16_t* names;  // owned
  int32_t clickX, clickY;
  int32_t tiltX, tiltY;
  int32_t wheel;
  uint32_t firstRepeatDelay;  // 300 ms
  uint32_t repeatDelay;       // 100 ms
  uint32_t lastKey;
  uint8_t mappingCount, eventCount, charCount;

 private:
  void Queue(uint8_t type, uint8_t code);
  // A stylus button going down, up or double-tapped at (x, y).
  void Click(int32_t x, int32_t y, uint8_t button, uint8_t type);
  void ReleaseAction(uint8_t action);
  void RemoveAt(uint32_t index);
};
