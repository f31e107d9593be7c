#include "framework/ymod_console.h"

void ClassYConsole::LinkInstance(void* platformInstance, int) { instance = platformInstance; }

void ClassYConsole::ShowMsg(const char*, bool) {}
void ClassYConsole::ShowMsg(const char16_t*, bool) {}
void ClassYConsole::ShowMsg(int, bool) {}
