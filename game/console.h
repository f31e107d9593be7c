// ClassConsole: the small modal overlay that runs after the current screen
// every frame and draws over it. A screen opens one window (a two-second
// message line in a band of its own at the bottom, broken into lines that
// fit the screen; text input on the sliding on-screen keyboard; the volume
// slider, a yes/no question, three help pages or a key prompt) and watches
// Busy until the console is idle again; while it is not, the screen leaves
// the input alone, since the console reads the framework's input module
// after the screen has run. ClassMain owns one, calls Manage right after the
// screen module with the same arguments and publishes it as MAINDATA.console.
//
// Results go back only through Busy (7: the question was answered yes), GetC
// (typed text; Enter arrives as 13) and the volume bytes of the configuration.
#pragma once
#include <cstdint>

class Y2DSurface;
class ClassYInput;
struct MAINDATA;

class ClassConsole {
 public:
  static constexpr uint32_t kQueueSize = 64;
  static constexpr uint32_t kMessageSize = 64;  // 63 characters and the terminator
  // A message line is at most this wide (the screen less a margin each side).
  static constexpr int32_t kMessageWidth = 312;
  static constexpr uint32_t kHelpPages = 3;
  static constexpr uint32_t kHelpSize = 512;  // 511 characters and the terminator
  static constexpr uint32_t kMessageMs = 2000;
  static constexpr uint32_t kSlideMs = 250;
  static constexpr uint8_t kMaxVolume = 64;

  // The open window.
  enum : uint8_t {
    MODE_IDLE = 0,
    MODE_MESSAGE = 1,
    MODE_KEYBOARD_CLOSING = 2,
    MODE_INPUT = 3,
    MODE_VOLUME = 4,
    MODE_VOLUME_CLOSING = 5,
    MODE_QUESTION = 6,
    MODE_CONFIRMED = 7,  // answered yes: stays until the screen calls SetIdle
    MODE_HELP = 8,
    MODE_SETKEY = 10,  // the screen reads the key and calls SetIdle
  };
  // soundTarget
  enum : uint8_t { TARGET_SFX = 0, TARGET_BGM = 1 };

  ClassConsole();

  // The attach message (0x7FFF) takes the key-array argument as the MAINDATA
  // pointer and does nothing else; any other message runs the open window's
  // input and draws it onto dest. The screen index is not used.
  uint32_t Manage(Y2DSurface* dest, uint32_t* screen, uint32_t* message, int32_t* keys, uint32_t elapsed);
  void RenderAll(Y2DSurface* dest);

  uint8_t Busy() const { return mode; }
  void SetIdle() { mode = MODE_IDLE; }
  void SendMessage(const char* text);  // cut to 63 characters; "\n" starts a line
  void HideMessage();
  // The message as the line shows it: its own line breaks, and each line
  // wider than kMessageWidth in font 0 broken at its last space that fits
  // (a word too wide for a line after its last character that fits). shown
  // holds 2 * kMessageSize; the count of lines (0 for an empty message).
  uint32_t WrapMessage(char* shown);
  // Opens the text input with an empty queue (also over another window).
  void ShowInput();
  void HideInput();
  // The oldest typed character, removed; 0 when none is queued.
  char GetC();
  // Types one character: Shift and Caps from the keyboard change the case,
  // everything else is queued; a full queue drops its oldest character.
  void PutC(char c, bool fromKeyboard);
  uint32_t QueueLength() const { return queueCount; }

  // The openers below do nothing unless the console is idle.
  void OpenSoundChange(uint8_t target);
  void AskConfirm();  // "No" preselected
  void OpenHelp(uint32_t colour, const char* page1, const char* page2, const char* page3);
  void OpenSetkey(uint32_t action);

  // Fields, in order.
  MAINDATA* data;
  char queue[kQueueSize];  // typed characters, oldest first; queueCount of them
  char message[kMessageSize];
  char helpText[kHelpPages][kHelpSize];
  uint32_t helpColour;
  // Per window: elapsed ms (modes 1-5), the answer (6: 0 yes, 1 no), the
  // page (8), the action index (10).
  uint32_t value;
  uint32_t sampleTimer;  // ms of effect-volume change since the last sample sound
  uint32_t repeat;       // the slider's key-repeat accumulator, ms
  uint8_t soundTarget;
  uint8_t mode;
  uint8_t cursorColumn;  // half-key column 0..26
  uint8_t cursorRow;     // 0..4
  uint8_t shiftState;    // 0 lower case, 1 upper case for one character, 3 until switched off
  // The queue is counted rather than terminated, so a full queue (64
  // characters, no room for a terminator) is never read past its end.
  uint8_t queueCount;

 private:
  ClassYInput* Input() const;
  void ResetInput();
  void TextInput(uint32_t elapsed);
  void VolumeSlider(uint32_t elapsed);
  void Question();
  void Help();
  // One step of the volume being changed: +1 or -1 within 0..64.
  void VolumeStep(int32_t direction, uint32_t elapsed);
  void VolumeRun(int32_t direction, uint32_t elapsed);
  void SetVolume(uint8_t volume);
  // The first queued tap of stylus button 0, removed; false when none.
  bool TakeTap(int32_t& x, int32_t& y);
  void Close(uint8_t closingMode);
};
