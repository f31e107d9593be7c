// Output files a run writes because the user asked for them: the host's
// pictures and input recording, the WAV driver's sound file. Each is written
// into a temporary file of this process's own beside its name,
// "<name>.new.<process id>", created exclusively (never through a link,
// never a file another process holds), then synced, closed and renamed over
// the name: the name holds the whole new file or what it held before, and a
// failure at any step removes the temporary file. The name itself is never
// opened for writing, so no FIFO, device or socket there is ever waited on
// or written into; one found there refuses the output.
// Callers: the host's runner (ycOutProbe before the run, pictures and the
// recording during and after it), the sound library's WAV driver (opened on
// the main thread, written from its writer thread: a YC_OUTFILE is its
// caller's alone) and the log's fresh start (ycOutTemporaryName,
// ycOutRemoveLeftovers). Results are 0, the system's error number, or one
// of the kinds below; ycOutReason words any of them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Something that is not a file stands at the output's name.
enum : int {
  YC_OUT_FIFO = -1,
  YC_OUT_DEVICE = -2,
  YC_OUT_SOCKET = -3,
  // Another user's file in a folder with the sticky bit (/tmp): only its
  // owner, the folder's owner or a privileged process may replace it.
  YC_OUT_NOT_OWNER = -4,
  // An append-only or immutable file (chattr +a, +i): never replaced.
  YC_OUT_KEPT = -5,
};
// "it is a FIFO, not a file", ..., or the system's text of an error number.
const char* ycOutReason(int result);

// This process's temporary name of the output name.
std::string ycOutTemporaryName(const char* name);
// What stands at name, a link followed: 0 nothing, a regular file or a link
// to nothing; EISDIR a folder; a kind above; another error number when it
// cannot be looked at. Never opens it.
int ycOutCheckName(const char* name);
// Removes the temporary files of name that processes no longer running left
// behind (killed between creating and renaming one); a running process's
// file is its output in progress. Answers how many went.
uint32_t ycOutRemoveLeftovers(const char* name);
// The same for several outputs in one folder ("" the working folder, else
// ending in "/"), each named by its leaf: one listing for all of them.
uint32_t ycOutRemoveLeftovers(const std::string& folder, std::vector<std::string> leaves);
// Whether what stands at name, a file or a link (never followed), may be
// replaced by this process: an existing file must be writable and neither
// append-only nor immutable, and in a sticky folder this process's own, the
// folder's or privileged. 0 when nothing stands there.
int ycOutMayReplace(const char* name);
// Before the run: whether name can take the output. ycOutCheckName, then an
// existing file must be writable and replaceable by this process, and a
// temporary file must be creatable beside it (made and removed at once).
// Leftovers of name go first; nothing else is left behind, and nothing is
// waited on.
int ycOutProbe(const char* name);

// The files one run writes, claimed before it starts: two outputs that name
// one file (the same leaf in the same folder, however the folder is written)
// would share one temporary file and replace each other's work. Null when
// name is free, or already claimed for what; else what the earlier claim was
// for ("the recording", ...). A name whose folder does not exist yet claims
// nothing: no other output can be made there. Cleared at the start of a run.
const char* ycOutClaim(const char* name, const char* what);
void ycOutClaimsClear();

struct YC_OUTFILE {
  int descriptor = -1;  // the temporary file, -1 when none is open
  std::string name;
  std::string temporary;
};
// Creates the temporary file of name (a leftover of this process id is
// removed first, a link never followed).
int ycOutBegin(YC_OUTFILE& out, const char* name);
// Appends size bytes / writes them at offset; every byte or an error.
int ycOutWrite(YC_OUTFILE& out, const void* data, size_t size);
int ycOutWriteAt(YC_OUTFILE& out, uint64_t offset, const void* data, size_t size);
// Syncs and closes the temporary file and renames it over the name, unless
// something other than a file or a link now stands there. On failure the
// temporary file is removed and the name left as it was.
int ycOutCommit(YC_OUTFILE& out);
// Closes and removes the temporary file; the name stays as it was.
void ycOutAbandon(YC_OUTFILE& out);
// The whole file at once: begin, write, commit.
int ycOutWriteWhole(const char* name, const void* data, size_t size);
