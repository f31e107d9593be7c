// A fresh folder under the system's temporary folder, removed with its
// contents when the test ends.
#pragma once
#include <string>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  std::u16string wfile(const std::string& name) const;

 private:
  std::string path_;
};

std::u16string Widen(const std::string& text);  // bytes to units, for ASCII names
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
// A unix socket bound at path and closed: the name stays, a socket no one
// listens at. False when the path does not fit or the bind fails.
bool MakeSocket(const std::string& path);
// A block device node at path for a loop device the loop driver finds free
// (no file behind it): it opens, and every write to it fails. Only root
// makes one, where the loop driver is; false when it cannot be made.
bool MakeFreeLoopDevice(const std::string& path);
