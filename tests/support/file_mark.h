// A file or folder marked append-only or immutable (chattr +a, +i) for as
// long as the mark lives: its destructor takes the mark off again, so that
// a test that stops early still leaves a folder its TempDir can remove.
#pragma once
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

class FileMark {
 public:
  // mark: FS_APPEND_FL or FS_IMMUTABLE_FL.
  FileMark(const std::string& path, int mark) {
    descriptor_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int marked = 0;
    set_ = descriptor_ >= 0 && ioctl(descriptor_, FS_IOC_GETFLAGS, &flags_) == 0 &&
           ioctl(descriptor_, FS_IOC_SETFLAGS, &(marked = flags_ | mark)) == 0;
  }
  ~FileMark() { Clear(); }
  FileMark(const FileMark&) = delete;
  FileMark& operator=(const FileMark&) = delete;

  // False when the file system or the user cannot mark it: skip the test.
  bool set() const { return set_; }
  // Takes the mark off now.
  void Clear() {
    if (set_) ioctl(descriptor_, FS_IOC_SETFLAGS, &flags_);
    set_ = false;
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = -1;
  }

 private:
  int descriptor_ = -1;
  int flags_ = 0;
  bool set_ = false;
};
