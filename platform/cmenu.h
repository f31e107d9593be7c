// The hand-over to the console's menu program: change to "/usr/gp2x" and
// replace the process with "gp2xmenu". main calls it last, and at once when
// it cannot even allocate its instance; it returns only when the hand-over
// failed (the host stand-in never hands over and always returns).
#pragma once
#include <cstdint>

void ycMenuHandOver();

// The two system steps of a hand-over. "gp2xmenu" is a name relative to the
// menu's folder, so the program is started only after the change of folder
// succeeded: otherwise whatever "gp2xmenu" the current folder holds would run.
struct YC_MENUSTEPS {
  int (*changeDir)(const char* path);  // 0 on success, as chdir
  int (*exec)(const char* program);    // returns only on failure, as execl
};
enum : uint32_t {
  YC_MENU_NOFOLDER = 1,   // the folder change failed; nothing was started
  YC_MENU_EXECFAILED = 2, // the program did not start
};
// The hand-over over the given steps; answers why it came back.
uint32_t ycMenuRun(const YC_MENUSTEPS& steps);
