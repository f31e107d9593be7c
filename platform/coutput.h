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
  // Another user's link in a sticky folder: as YC_OUT_NOT_OWNER.
  YC_OUT_NOT_OWNER_LINK = -6,
  // A folder marked append-only or immutable, or one where a file made
  // could not be removed again: no output made there could be renamed over
  // its name, nor its temporary file removed.
  YC_OUT_FOLDER_KEPT = -7,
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
// Whether outputs can be made in folder and renamed there: a folder marked
// append-only or immutable (chattr +a, +i) takes new files but never lets
// them be renamed or removed. 0 when it is not so marked (or cannot be
// asked); never creates anything.
int ycOutFolderTakes(const char* folder);
// Before the run: whether name can take the output. ycOutCheckName, then an
// existing file must be writable and replaceable by this process, its
// folder must let files be renamed and removed, and a temporary file must be
// creatable beside it (made and removed at once: one that cannot be removed
// refuses the folder). Leftovers of name go first; nothing else is left
// behind, and nothing is waited on.
int ycOutProbe(const char* name);

// The files one run reads and writes, claimed before it starts: two outputs
// that name one file (the same leaf in the same folder, however the folder
// is written) would share one temporary file and replace each other's work,
// and an output named as another's temporary file ("x.rec.new.<digits>")
// would be removed as its leftover, by this run or the next. Null when name
// is free, or already claimed for what; else what stands in the way, as a
// phrase after "it is also" ("the recording", "a temporary file of the
// saved game"). When the earlier claim is a temporary file of name, clash
// gets its name (else it is emptied), and the answer is what it is for. A
// name whose folder does not exist yet claims nothing: no other file can be
// there. Cleared at the start of a run.
const char* ycOutClaim(const char* name, const char* what, std::string* clash = nullptr);
// An input claims its name and, when that is a link, the file the link
// reaches, which an output of that name would replace.
const char* ycOutClaimInput(const char* name, const char* what, std::string* clash = nullptr);
// The reason, after "cannot create NAME: ", that a claim was refused.
std::string ycOutClaimReason(const char* other, const std::string& clash);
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
