// The process entry, the core-event dispatcher and the call of the
// application's factory.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/ymod_memory.h"
#include "foundation/ymod_std.h"
#include "framework/cevent.h"
#include "platform/cexit.h"
#include "platform/cfile.h"
#include "platform/cmenu.h"
#include "platform/cwindow.h"

int ycMain(int argc, char** argv) {
  // Without a stderr, the first output file opened would take its place
  // and every message would be written into it. No message can say why
  // the program stops here: nothing to say it on may be open.
  const int nulled = ycFOpenStandardDescriptors();
  if (nulled < 0) return 2;
  ycExitReset();
  // A write past the file size limit (ulimit -f), or into a pipe whose
  // reader has gone, fails and is told like any failed write, rather than
  // killing the program part-way through a file with its game unsaved.
  // The menu program gets the process as it came.
  ycExitIgnoreWriteSignals(true);
  int exitCode = 0;
  const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "vostrel";
  argc = ycWinArguments(argc, argv, exitCode);
  if (argc < 0) {
    // The help, on stdout: where that was closed, or a file that could not
    // take it (a full disk), the help asked for is not there.
    const bool closed = exitCode == 0 && (nulled & 2) != 0;
    errno = 0;
    if (closed || std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
      const int error = closed ? EBADF : errno != 0 ? errno : EIO;
      std::fprintf(stderr, "%s: could not write to stdout: %s\n", program, std::strerror(error));
      if (exitCode == 0) exitCode = 1;
    }
    ycExitIgnoreWriteSignals(false);
    return exitCode;
  }
  int32_t error = 0;
  YC_INSTANCEOBJ* instance = ycInstCreate(error, 0);
  if (instance == nullptr) {
    ycExitIgnoreWriteSignals(false);
    ycMenuHandOver();
    return 0;
  }
  // The arguments joined by single blanks, widened byte by byte; the text
  // stops where the field is full.
  uint32_t n = 0;
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    if (i > 1 && n + 1 < YC_COMMANDLINE) instance->commandLine[n++] = u' ';
    for (const char* c = argv[i]; *c != 0 && n + 1 < YC_COMMANDLINE; ++c)
      instance->commandLine[n++] = static_cast<unsigned char>(*c);
  }
  instance->commandLine[n] = 0;
  ycEvent event{YC_EVENT_START, 0, 0, 0};
  ycOnEvent(instance, &event);
  event.type = YC_EVENT_EXIT;
  ycOnEvent(instance, &event);
  // A device that did not open or an output that could not be written
  // fails the run even when the application ended well.
  const int result = ycExitStatus(instance->returnValue);
  ycInstDelete(instance);
  ycExitIgnoreWriteSignals(false);
  ycMenuHandOver();
  return result;
}

uint32_t ycOnEvent(YC_INSTANCEOBJ* instance, ycEvent* event) {
  if (instance == nullptr || event == nullptr) return 0;
  const int p1 = static_cast<int>(event->param1), p2 = static_cast<int>(event->param2),
            p3 = static_cast<int>(event->param3);
  if (event->type == YC_EVENT_APPID) {
    event->param1 = YarvGetUIDNr;
    return 1;
  }
  if (event->type == YC_EVENT_START) {
    int32_t result = 0;
    ClassYarv* application = GoYarvMain(instance, event->param1, &result);
    ycInstSetGlobal(instance, reinterpret_cast<uintptr_t>(application), 0);
    if (application == nullptr) {
      ycInstSetReturnvalue(instance, result);
      return 1;
    }
    return application->OnCoreEvent(instance, YC_EVENT_START, p1, p2, p3);
  }
  auto* application = reinterpret_cast<ClassYarv*>(ycInstGetGlobal(instance, 0));
  if (application == nullptr) return 0;
  const uint32_t result = application->OnCoreEvent(instance, event->type, p1, p2, p3);
  if (event->type == YC_EVENT_EXIT) {
    delete application;
    ycInstSetGlobal(instance, 0, 0);
  }
  return result;
}

ClassYarv* GoYarvMain(YC_INSTANCEOBJ* instance, uint32_t param, int32_t* result) {
  auto* startup = static_cast<YARVSTARTUP*>(ClassYMemory::Alloc(sizeof(YARVSTARTUP)));
  if (startup == nullptr) return nullptr;
  auto* wide = static_cast<char16_t*>(ClassYMemory::Alloc(YC_COMMANDLINE * sizeof(char16_t)));
  startup->commandLine[0] = 0;
  if (wide != nullptr) {
    ycInstGetCommandline(instance, wide);
    ClassYStd::StrCpy(startup->commandLine, wide, sizeof startup->commandLine);  // the low 8 bits of each unit
    ClassYMemory::DeAlloc(wide);
  }
  startup->param = param;
  startup->result = 0;
  ClassYarv* application = YarvMain(startup);
  if (result != nullptr) *result = static_cast<int32_t>(startup->result);
  if (application != nullptr) CollectYarvCoreData(instance, application->coreData.yarvData, startup);
  ClassYMemory::DeAlloc(startup);
  return application;
}

void CollectYarvCoreData(YC_INSTANCEOBJ*, YARVDATA* data, YARVSTARTUP* startup) {
  if (data == nullptr || startup == nullptr) return;
  data->param = startup->param;
  ClassYStd::StrCpy(data->commandLine, startup->commandLine, sizeof data->commandLine);
  data->wideText[0] = 0;
  data->result = startup->result;
  data->reserved1 = 0;
  data->reserved2 = 0;
}
