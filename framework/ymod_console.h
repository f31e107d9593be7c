// ClassYConsole: the engine's message module, held by value in ClassYarv and
// reached through YCD.console. It takes messages and titled message windows
// in 8-bit or UTF-16 text or as numbers and prepares their texts; this
// console has no message output, so nothing is shown and no caller relies
// on a result. The framework links it to the platform instance at start-up
// and announces the end of an input playback through it. Null texts are
// empty. Main thread only.
#pragma once
#include <cstdint>

class ClassYConsole {
 public:
  ClassYConsole() : instance(nullptr) {}

  // Keeps the instance; the second argument is not kept.
  void LinkInstance(void* platformInstance, int param);
  void Empty();
  void ShowMsg(const char* text, bool newline);
  void ShowMsg(const char16_t* text, bool newline);
  void ShowMsg(int32_t number, bool newline);  // as decimal text
  void MsgWindow(const char* title, const char* text);  // both widened
  void MsgWindow(int32_t number, const char* text);     // the number as the title
  void MsgWindow(const char16_t* title, const char16_t* text);

  void* instance;  // the platform instance; null until LinkInstance
};
