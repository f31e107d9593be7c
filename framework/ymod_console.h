// ClassYConsole: the engine's message module, held by value in ClassYarv and
// reached through YCD.console. This console has no message output: every
// message is taken and nothing is shown. The framework links it to the
// platform instance at start-up. Main thread only.
#pragma once
#include <cstdint>

class ClassYConsole {
 public:
  ClassYConsole() : instance(nullptr) {}

  // Keeps the instance; the second argument is not kept.
  void LinkInstance(void* platformInstance, int param);
  void ShowMsg(const char* text, bool newline);
  void ShowMsg(const char16_t* text, bool newline);
  void ShowMsg(int number, bool newline);

  void* instance;  // null until LinkInstance
};
