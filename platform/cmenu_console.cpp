/*
 * Console hand-over: binds chdir and execl into the steps that ycMenuRun runs.
 */
#include <unistd.h>

#include "platform/cmenu.h"

namespace {

int ChangeDir(const char* path) { return chdir(path); }
int Exec(const char* program) { return execl(program, program, static_cast<char*>(nullptr)); }

}  // namespace

void ycMenuHandOver() { ycMenuRun(YC_MENUSTEPS{ChangeDir, Exec}); }
