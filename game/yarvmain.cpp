// The program's application factory: the framework's entry calls it once,
// before any device opens. The game takes no arguments: whatever the back
// end left of the command line is an option no one knows (a typing error
// must not change a run without a word), and a sound output that cannot be
// had as named is refused the same way, with status 2.
#include <cstdio>
#include <cstring>
#include <new>

#include "game/main.h"
#include "sound/yss_driver.h"

ClassYarv* YarvMain(YARVSTARTUP* startup) {
  const char* arguments = startup != nullptr ? startup->commandLine : "";
  char message[300] = "";
  if (arguments[0] != 0) {
    // The first word of the joined arguments: the one that was not taken.
    const size_t length = std::strcspn(arguments, " ");
    std::snprintf(message, sizeof message, "%s %.*s (--help lists the options)",
                  arguments[0] == '-' ? "unknown option" : "unexpected argument", static_cast<int>(length), arguments);
  } else if (yssCheckDefaultOutput(message, sizeof message)) {
    return new (std::nothrow) ClassMain();
  }
  std::fprintf(stderr, "vostrel: %s\n", message);
  if (startup != nullptr) startup->result = 2;
  return nullptr;
}
