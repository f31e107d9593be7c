// ClassYarv: the log. Every entry opens "log.txt", appends and closes it, so
// that what was logged is on the medium even if the program stops right
// after; a log that can be neither opened nor created is skipped.
#include "foundation/ymod_std.h"
#include "framework/yarvframe.h"
#include "framework/ytext_copy.h"
#include "platform/cfile.h"
#include "platform/coutput.h"

namespace {

const char16_t kLogName[] = u"log.txt";
const char kLogNameNarrow[] = "log.txt";
// "log.txt.new.<process id>"
constexpr size_t kFreshNameUnits = 32;
// The fresh log's one name before each game had its own.
const char16_t kOldFreshName[] = u"log.txt.new";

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
  // full disk keeps the old log rather than an empty one. The file beside it
  // is this process's own (another game in the folder has its own), made
  // new: a leftover of this process id is removed first, and a link there is
  // never followed. Leftovers of games that no longer run, and of the one
  // name older games shared, go as well.
  ycOutRemoveLeftovers(kLogNameNarrow);
  ycFRemove(kOldFreshName);
  // A folder marked append-only would take the file and keep it: renamed
  // over the log or removed it could never be, one more left every run.
  if (ycOutFolderTakes(".") != 0) return false;
  char16_t fresh[kFreshNameUnits];
  const std::string narrow = ycOutTemporaryName(kLogNameNarrow);
  if (narrow.size() >= kFreshNameUnits) return false;
  for (size_t i = 0; i <= narrow.size(); ++i) fresh[i] = static_cast<unsigned char>(narrow[i]);
  int32_t error = 0;
  ycFRemove(fresh);
  YC_FILE* file = ycFOpen(error, fresh, kOpenCreate | YC_FOPEN_EXCLUSIVE);
  if (file == nullptr) return false;
  const uint32_t length = ClassYStd::StrLen(text, ClassYStd::kMaxLength);
  bool written = length == 0 || ycFWrite(file, text, length) == 1;
  if (newline && written) written = ycFWrite(file, "\r\n", 2) == 1;
  const bool closed = ycFClose(file) == 0;
  if (written && closed && ycFRename(kLogName, fresh) == 0) return true;
  ycFRemove(fresh);
  return false;
}

const char* ClassYarv::LogName() { return kLogNameNarrow; }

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
