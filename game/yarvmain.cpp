// The program's application factory: the framework's entry calls it once,
// before any device opens. The game takes no arguments: whatever the back
// end left of the command line is an option no one knows (a typing error
// must not change a run without a word), and a sound output that cannot be
// had as named, or an input or output named after the saved game, the log
// or a pack of the game, is refused the same way, with status 2.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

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
    // The saved game (and the damaged one kept beside it) and the log are
    // this run's outputs too: an output named after one would replace it
    // when the run ends, and an input (a recording played back) would be
    // replaced by it. So are their temporary files, which the start
    // removes as leftovers (the saves of older builds used "game.cfg.new").
    // The packs are read by every run: an output named after one would
    // leave the next run without its pictures, sounds or levels.
    const struct {
      const char* name;
      const char* what;
      bool input;
    } kept[] = {{kGameCfgName, "the saved game", false},
                {kGameCfgBadName, "the saved game", false},
                {kGameCfgTempName, "a temporary file of the saved game", false},
                {ClassYarv::LogName(), "the log", false},
                {"res/gfx.ypk", "a pack of the game", true},
                {"res/misc.ypk", "a pack of the game", true},
                {"res/levels.ypk", "a pack of the game", true},
                {"res/instant.ypk", "a pack of the game", true},
                {"res/sfx.ypk", "a pack of the game", true},
                {"res/bgm.ypk", "a pack of the game", true}};
    const char* other = nullptr;
    for (const auto& k : kept) {
      std::string clash;
      other = k.input ? ycOutClaimInput(k.name, k.what, &clash) : ycOutClaim(k.name, k.what, &clash);
      if (other == nullptr) continue;
      if (clash.empty()) {
        std::snprintf(message, sizeof message, "%s is both %s and %s", k.name, other, k.what);
      } else {
        std::snprintf(message, sizeof message, "%s is both %s and a temporary file of %s", clash.c_str(), other,
                      k.what);
      }
      break;
    }
    if (other == nullptr) return new (std::nothrow) ClassMain();
  }
  std::fprintf(stderr, "vostrel: %s\n", message);
  if (startup != nullptr) startup->result = 2;
  return nullptr;
}
