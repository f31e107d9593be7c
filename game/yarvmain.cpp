// The program's application factory: the framework's entry calls it once,
// before any device opens. The game takes no arguments: whatever the back
// end left of the command line is an option no one knows (a typing error
// must not change a run without a word), and a sound output that cannot be
// had as named, or an output named after the saved game, is refused the
// same way, with status 2.
#include <cstdio>
#include <cstring>
#include <new>

#include "game/gamecfg.h"
#include "game/main.h"
#include "platform/coutput.h"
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
    // The saved game is this run's output too: another output named after
    // it would replace the player's progress when the run ends.
    const char* other = ycOutClaim(kGameCfgName, "the saved game");
    if (other == nullptr) return new (std::nothrow) ClassMain();
    std::snprintf(message, sizeof message, "%s cannot go to %s: that is the saved game", other, kGameCfgName);
  }
  std::fprintf(stderr, "vostrel: %s\n", message);
  if (startup != nullptr) startup->result = 2;
  return nullptr;
}
