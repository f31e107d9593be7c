// The working folder of the test process: the given folder while an
// InFolder lives, the one before again after, however the test ends (the
// game writes "log.txt" and "game.cfg" into the working folder).
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

class InFolder {
 public:
  explicit InFolder(const std::string& path) : previous_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    EXPECT_GE(previous_, 0);
    EXPECT_EQ(0, chdir(path.c_str())) << path;
  }
  ~InFolder() {
    if (previous_ < 0) return;
    EXPECT_EQ(0, fchdir(previous_));
    close(previous_);
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  int previous_;
};
