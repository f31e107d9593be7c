#include "platform/coutput.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/cfile.h"

namespace {

// The output name and process id of a temporary file's name
// "<leaf>.new.<digits>"; id 0 when the entry is none.
uint32_t Owner(const char* entry, std::string& leaf) {
  const char* mark = nullptr;
  for (const char* at = std::strstr(entry, ".new."); at != nullptr; at = std::strstr(at + 1, ".new.")) mark = at;
  if (mark == nullptr || mark == entry || mark[5] == 0) return 0;
  uint32_t id = 0;
  for (const char* c = mark + 5; *c != 0; ++c) {
    if (*c < '0' || *c > '9' || id > 0x7FFFFFFFu / 10) return 0;
    id = id * 10 + static_cast<uint32_t>(*c - '0');
  }
  leaf.assign(entry, mark);
  return id;
}

// The folder part of name, "." when it has none; the leaf after it.
std::string FolderOf(const std::string& name, std::string* leaf = nullptr) {
  const size_t slash = name.rfind('/');
  if (leaf != nullptr) *leaf = slash == std::string::npos ? name : name.substr(slash + 1);
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

// CAP_FOWNER: replacing other users' files in a sticky folder.
bool MayOverrideOwners() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, data) != 0) return geteuid() == 0;
  return (data[CAP_FOWNER / 32].effective & (1u << (CAP_FOWNER % 32))) != 0;
}

// A rename over what stands at name (info, not followed) asks what removing
// it asks: in a sticky folder the caller must own it or the folder, or be
// privileged. Without this the whole run is played and its output then
// refused.
int MayReplace(const std::string& name, const struct stat& info) {
  struct stat folder {};
  if (stat(FolderOf(name).c_str(), &folder) != 0) return errno;
  if ((folder.st_mode & S_ISVTX) == 0) return 0;
  const uid_t self = geteuid();
  if (info.st_uid == self || folder.st_uid == self || MayOverrideOwners()) return 0;
  return S_ISLNK(info.st_mode) ? YC_OUT_NOT_OWNER_LINK : YC_OUT_NOT_OWNER;
}

// Whether a file or folder is marked append-only or immutable: a file so
// marked may not be renamed over, and in a folder so marked no file may be
// renamed or removed, by anyone. Asked of it opened read-only, with kind
// O_NOFOLLOW (a regular file) or O_DIRECTORY: opening it waits on nothing.
// One that cannot be opened to ask, or a file system without such marks,
// is taken as unmarked.
bool Marked(const char* name, int kind) {
  const int descriptor = open(name, O_RDONLY | kind | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return false;
  int flags = 0;
  const bool asked = ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
  close(descriptor);
  return asked && (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
}

struct Claimed {
  std::string what;
  std::string name;  // as the claim wrote it
  bool input;        // read, never written: it has no temporary files
};
std::mutex g_claimsLock;
std::map<std::string, Claimed> g_claims;  // "<folder's device>:<inode>/<leaf>"
std::string g_claimPhrase;                // the last answer made up for a claim

// The key of name's folder, "<device>:<inode>/", and its leaf; false when
// the folder does not exist (or the name has no leaf).
bool ClaimKey(const char* name, std::string& folderKey, std::string& leaf) {
  const std::string folder = FolderOf(name != nullptr ? name : "", &leaf);
  struct stat info {};
  if (leaf.empty() || leaf == "." || leaf == ".." || stat(folder.c_str(), &info) != 0) return false;
  folderKey = std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + "/";
  return true;
}

// Makes the file's data durable.
int SyncData(int descriptor) {
  if (fdatasync(descriptor) != 0) return errno;
  return 0;
}

int Kind(mode_t mode) {
  if (S_ISREG(mode)) return 0;
  if (S_ISDIR(mode)) return EISDIR;
  if (S_ISFIFO(mode)) return YC_OUT_FIFO;
  if (S_ISSOCK(mode)) return YC_OUT_SOCKET;
  return YC_OUT_DEVICE;
}

}  // namespace

const char* ycOutReason(int result) {
  switch (result) {
    case YC_OUT_FIFO: return "it is a FIFO, not a file";
    case YC_OUT_DEVICE: return "it is a device, not a file";
    case YC_OUT_SOCKET: return "it is a socket, not a file";
    case YC_OUT_NOT_OWNER: return "it is another user's file, in a folder where only its owner may replace it";
    case YC_OUT_KEPT: return "it is marked append-only or immutable, so it cannot be replaced";
    case YC_OUT_NOT_OWNER_LINK: return "it is another user's link, in a folder where only its owner may replace it";
    case YC_OUT_FOLDER_KEPT:
      return "its folder lets no file made in it be renamed or removed (it is marked append-only or immutable)";
    default: return std::strerror(result);
  }
}

std::string ycOutTemporaryName(const char* name) {
  return std::string(name != nullptr ? name : "") + ".new." + std::to_string(ycFProcessId());
}

int ycOutCheckName(const char* name) {
  struct stat info {};
  if (lstat(name, &info) != 0) return errno == ENOENT ? 0 : errno;
  // A link is replaced, never written through; but one that leads to a
  // FIFO or device ("/dev/stdout") names that as the output.
  if (S_ISLNK(info.st_mode) && stat(name, &info) != 0) return errno == ENOENT ? 0 : errno;
  return Kind(info.st_mode);
}

uint32_t ycOutRemoveLeftovers(const std::string& folder, std::vector<std::string> leaves) {
  std::sort(leaves.begin(), leaves.end());
  DIR* listing = opendir(folder.empty() ? "." : folder.c_str());
  if (listing == nullptr) return 0;
  const uint32_t self = ycFProcessId();
  uint32_t removed = 0;
  std::string leaf;
  while (const dirent* entry = readdir(listing)) {
    const uint32_t owner = Owner(entry->d_name, leaf);
    if (owner == 0 || owner == self || !std::binary_search(leaves.begin(), leaves.end(), leaf) ||
        ycFProcessRunning(owner))
      continue;
    const std::string leftover = folder + entry->d_name;
    struct stat info {};
    // A folder of that name is nobody's output: left alone.
    if (lstat(leftover.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) continue;
    if (unlink(leftover.c_str()) == 0) ++removed;
  }
  closedir(listing);
  return removed;
}

uint32_t ycOutRemoveLeftovers(const char* name) {
  const std::string path(name != nullptr ? name : "");
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  if (folder.size() == path.size()) return 0;  // no file name
  return ycOutRemoveLeftovers(folder, {path.substr(folder.size())});
}

int ycOutMayReplace(const char* name) {
  struct stat info {};
  if (lstat(name, &info) != 0) return errno == ENOENT ? 0 : errno;
  // Asked first: an immutable file is not writable either, and the
  // system's "Operation not permitted" would not say why.
  if (S_ISREG(info.st_mode) && Marked(name, O_NOFOLLOW)) return YC_OUT_KEPT;
  // A file that could not be written in place is not written over either.
  if (S_ISREG(info.st_mode) && faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) != 0) return errno;
  return MayReplace(name, info);
}

int ycOutFolderTakes(const char* folder) { return Marked(folder, O_DIRECTORY) ? YC_OUT_FOLDER_KEPT : 0; }

int ycOutProbe(const char* name) {
  if (name == nullptr || *name == 0) return ENOENT;
  int result = ycOutCheckName(name);
  if (result != 0) return result;
  ycOutRemoveLeftovers(name);
  if ((result = ycOutMayReplace(name)) != 0) return result;
  // A marked folder would take the probe's file and then keep it.
  if ((result = ycOutFolderTakes(FolderOf(name).c_str())) != 0) return result;
  YC_OUTFILE out;
  if ((result = ycOutBegin(out, name)) != 0) return result;
  close(out.descriptor);
  out.descriptor = -1;
  // What cannot be removed here could not be renamed over the name either.
  return unlink(out.temporary.c_str()) == 0 || errno == ENOENT ? 0 : YC_OUT_FOLDER_KEPT;
}

int ycOutBegin(YC_OUTFILE& out, const char* name) {
  ycOutAbandon(out);
  out.name = name != nullptr ? name : "";
  out.temporary = ycOutTemporaryName(name);
  // Only an earlier process of this id, which no longer runs, left anything
  // here: removed (a link is removed, never followed), and the file is then
  // made anew or not at all.
  unlink(out.temporary.c_str());
  out.descriptor = open(out.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
  return out.descriptor >= 0 ? 0 : errno;
}

int ycOutWrite(YC_OUTFILE& out, const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t n = write(out.descriptor, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

int ycOutWriteAt(YC_OUTFILE& out, uint64_t offset, const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t n = pwrite(out.descriptor, bytes, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    bytes += n;
    offset += static_cast<uint64_t>(n);
    size -= static_cast<size_t>(n);
  }
  return 0;
}

int ycOutCommit(YC_OUTFILE& out) {
  if (out.descriptor < 0) return EBADF;
  int error = SyncData(out.descriptor);
  if (close(out.descriptor) != 0 && error == 0) error = errno;
  out.descriptor = -1;
  if (error == 0) error = ycOutCheckName(out.name.c_str());
  if (error == 0 && rename(out.temporary.c_str(), out.name.c_str()) != 0) error = errno;
  if (error != 0) unlink(out.temporary.c_str());
  return error;
}

namespace {

const char* Claim(const char* name, const char* what, bool input, std::string* clash) {
  if (clash != nullptr) clash->clear();
  if (what == nullptr) what = "";
  std::string folderKey, leaf, base;
  if (!ClaimKey(name, folderKey, leaf)) return nullptr;
  std::lock_guard<std::mutex> hold(g_claimsLock);
  const auto same = g_claims.find(folderKey + leaf);
  if (same != g_claims.end()) return same->second.what == what ? nullptr : same->second.what.c_str();
  // Named as a temporary file of an earlier claim: removed as its leftover.
  if (Owner(leaf.c_str(), base) != 0) {
    const auto owner = g_claims.find(folderKey + base);
    if (owner != g_claims.end() && !owner->second.input) {
      g_claimPhrase = "a temporary file of " + owner->second.what;
      return g_claimPhrase.c_str();
    }
  }
  // An earlier claim named as a temporary file of this one (an input has
  // none).
  for (auto c = g_claims.lower_bound(folderKey);
       !input && c != g_claims.end() && c->first.compare(0, folderKey.size(), folderKey) == 0; ++c) {
    if (Owner(c->first.c_str() + folderKey.size(), base) == 0 || base != leaf) continue;
    if (clash != nullptr) *clash = c->second.name;
    return c->second.what.c_str();
  }
  g_claims.emplace(folderKey + leaf, Claimed{what, name, input});
  return nullptr;
}

}  // namespace

const char* ycOutClaim(const char* name, const char* what, std::string* clash) {
  return Claim(name, what, false, clash);
}

const char* ycOutClaimInput(const char* name, const char* what, std::string* clash) {
  const char* other = Claim(name, what, true, clash);
  struct stat info {};
  if (other != nullptr || name == nullptr || lstat(name, &info) != 0 || !S_ISLNK(info.st_mode)) return other;
  // Through every link, to the file that is read.
  char* reached = realpath(name, nullptr);
  if (reached == nullptr) return nullptr;
  other = Claim(reached, what, true, clash);
  std::free(reached);
  return other;
}

std::string ycOutClaimReason(const char* other, const std::string& clash) {
  if (other == nullptr) return std::string();
  if (clash.empty()) return std::string("it is also ") + other;
  return clash + ", " + other + ", has the name of one of its temporary files";
}

void ycOutClaimsClear() {
  std::lock_guard<std::mutex> hold(g_claimsLock);
  g_claims.clear();
}

void ycOutAbandon(YC_OUTFILE& out) {
  if (out.descriptor < 0) return;
  close(out.descriptor);
  out.descriptor = -1;
  unlink(out.temporary.c_str());
}

int ycOutWriteWhole(const char* name, const void* data, size_t size) {
  YC_OUTFILE out;
  int error = ycOutBegin(out, name);
  if (error == 0) error = ycOutWrite(out, data, size);
  if (error != 0) {
    ycOutAbandon(out);
    return error;
  }
  return ycOutCommit(out);
}
