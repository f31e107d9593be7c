/*
 * Console for a platform with no message output: the text and window calls do nothing. The number
 * overloads turn the number into decimal text and forward it, and the narrow MsgWindow widens both
 * texts to char16_t for the wide one, which also does nothing. LinkInstance only stores the
 * platform instance and ignores its second argument.
 */
#include "framework/ymod_console.h"

#include "foundation/ymod_std.h"
#include "framework/ytext_copy.h"

void ClassYConsole::LinkInstance(void* platformInstance, int) { instance = platformInstance; }

// This console has no message output: the prepared texts go nowhere.
void ClassYConsole::Empty() {}
void ClassYConsole::ShowMsg(const char*, bool) {}
void ClassYConsole::ShowMsg(const char16_t*, bool) {}

void ClassYConsole::ShowMsg(int32_t number, bool newline) {
  // 12 bytes hold "-2147483648" and its terminator.
  char text[12];
  ClassYStd::IntToStr(text, number, 10, true);
  ShowMsg(text, newline);
}

void ClassYConsole::MsgWindow(const char* title, const char* text) {
  const yarv_detail::TextCopy<char16_t, char> wideTitle(title);
  const yarv_detail::TextCopy<char16_t, char> wideText(text);
  MsgWindow(wideTitle.get(), wideText.get());
}

void ClassYConsole::MsgWindow(int32_t number, const char* text) {
  char title[12];
  ClassYStd::IntToStr(title, number, 10, true);
  MsgWindow(title, text);
}

void ClassYConsole::MsgWindow(const char16_t*, const char16_t*) {}
