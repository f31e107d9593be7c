// ClassYarv: the log. Every entry opens "log.txt", appends and closes it, so
// that what was logged is on the medium even if the program stops right
// after; a log that can be neither opened nor created is skipped.
#include "foundation/ymod_std.h"
#include "framework/yarvframe.h"
#include "framework/ytext_copy.h"
#include "platform/cfile.h"

namespace {

const char16_t kLogName[] = u"log.txt";

enum : uint8_t {
  kOpenReadWrite = 0,  // an existing file, kept
  kOpenCreate = 4,     // created, or an existing one emptied
};

void Append(const char* text, bool newline) {
  int32_t error = 0;
  YC_FILE* file = ycFOpen(error, kLogName, kOpenReadWrite);
  if (file == nullptr) file = ycFOpen(error, kLogName, kOpenCreate);
  if (file == nullptr) return;
  ycFSeek(file, 0, 2);
  const uint32_t length = ClassYStd::StrLen(text, ClassYStd::kMaxLength);
  if (length != 0) ycFWrite(file, text, length);
  if (newline) ycFWrite(file, "\r\n", 2);
  ycFClose(file);
}

}  // namespace

bool ClassYarv::LogAfresh(const char* text, bool newline) {
  // Written beside the log and renamed over it only once on the medium: a
  // full disk keeps the old log rather than an empty one. A leftover of an
  // earlier try is removed first (a link there is never followed).
  static const char16_t kFreshName[] = u"log.txt.new";
  int32_t error = 0;
  ycFRemove(kFreshName);
  YC_FILE* file = ycFOpen(error, kFreshName, kOpenCreate | YC_FOPEN_EXCLUSIVE);
  if (file == nullptr) return false;
  const uint32_t length = ClassYStd::StrLen(text, ClassYStd::kMaxLength);
  bool written = length == 0 || ycFWrite(file, text, length) == 1;
  if (newline && written) written = ycFWrite(file, "\r\n", 2) == 1;
  const bool closed = ycFClose(file) == 0;
  if (written && closed && ycFRename(kLogName, kFreshName) == 0) return true;
  ycFRemove(kFreshName);
  return false;
}

void ClassYarv::NewLogFile(const char*) {
  int32_t error = 0;
  YC_FILE* file = ycFOpen(error, kLogName, kOpenCreate);
  if (file != nullptr) ycFClose(file);
}

void ClassYarv::Log(const char* text, bool newline) { Append(text, newline); }

void ClassYarv::Log(const char16_t* text, bool newline) {
  const yarv_detail::TextCopy<char, char16_t> narrow(text);
  Append(narrow.get(), newline);
}

void ClassYarv::Log(int32_t value, bool newline) {
  char text[12];
  ClassYStd::IntToStr(text, value, 10, true);
  Append(text, newline);
}

void _ti_yarvlib_log(const char* text, bool newline) { ClassYarv::Log(text, newline); }
void _ti_yarvlib_log(const char16_t* text, bool newline) { ClassYarv::Log(text, newline); }
void _ti_yarvlib_log(int32_t value, bool newline) { ClassYarv::Log(value, newline); }
