/*
 * Makes and removes the test folder and supplies the file helpers the tests share. The constructor
 * creates a folder with a unique name under TMPDIR, or /tmp when that is unset, and the destructor
 * deletes it with everything inside. MakeSocket and MakeFreeLoopDevice leave special files at a
 * path: a unix socket that is bound and then closed, and a block device node for a free loop
 * device.
 */
#include "tests/support/temp_dir.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base ? base : "/tmp") + "/vostrel-XXXXXX";
  // mkdtemp replaces the six X's in place, which is why the pattern is a writable string passed
  // through data().
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::u16string TempDir::wfile(const std::string& name) const { return Widen(file(name)); }

std::u16string Widen(const std::string& text) {
  std::u16string out;
  // Each byte becomes one code unit of the same value, so only ASCII comes through as the same
  // characters.
  for (unsigned char c : text) out.push_back(c);
  return out;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool MakeSocket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must hold the name and its terminating zero, hence the greater-or-equal test.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int s = socket(AF_UNIX, SOCK_STREAM, 0);
  if (s < 0) return false;
  const bool bound = bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  // Closing leaves the bound name in the file system: a socket file that no one listens at.
  close(s);
  return bound;
}

bool MakeFreeLoopDevice(const std::string& path) {
  const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
  if (control < 0) return false;
  // Asks the loop driver for the index of a free device.
  const int index = ioctl(control, LOOP_CTL_GET_FREE);
  close(control);
  if (index < 0) return false;
  // Its numbers as the system gives them (the minor depends on the driver's
  // partitions per device).
  unsigned major = 0, minor = 0;
  std::FILE* numbers = std::fopen(("/sys/block/loop" + std::to_string(index) + "/dev").c_str(), "r");
  if (numbers == nullptr) return false;
  const bool found = std::fscanf(numbers, "%u:%u", &major, &minor) == 2;
  std::fclose(numbers);
  // The node is a block device readable and writable only by its owner, with the numbers the
  // system reported.
  return found && mknod(path.c_str(), S_IFBLK | 0600, makedev(major, minor)) == 0;
}
