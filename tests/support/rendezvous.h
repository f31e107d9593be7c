// A forked child that stops at a point of its work until its parent lets it
// go: for tests of two processes at the same file at once. Made before the
// fork; the child calls Stop, the parent AwaitStop and then Go.
#pragma once
#include <poll.h>
#include <unistd.h>

class Rendezvous {
 public:
  Rendezvous() { made_ = pipe(ready_) == 0 && pipe(go_) == 0; }
  ~Rendezvous() {
    for (int fd : {ready_[0], ready_[1], go_[0], go_[1]})
      if (fd >= 0) close(fd);
  }
  Rendezvous(const Rendezvous&) = delete;
  Rendezvous& operator=(const Rendezvous&) = delete;
  bool made() const { return made_; }

  // In the child: tells the parent it stands at the point and waits to go
  // on; false when the parent went away.
  bool Stop() {
    char byte = 1;
    return write(ready_[1], &byte, 1) == 1 && read(go_[0], &byte, 1) == 1;
  }
  // In the parent: whether the child stands at its point within ms.
  bool AwaitStop(int ms = 20000) {
    pollfd wait{ready_[0], POLLIN, 0};
    char byte = 0;
    return poll(&wait, 1, ms) == 1 && read(ready_[0], &byte, 1) == 1;
  }
  bool Go() {
    const char byte = 1;
    return write(go_[1], &byte, 1) == 1;
  }

 private:
  int ready_[2] = {-1, -1}, go_[2] = {-1, -1};
  bool made_ = false;
};
