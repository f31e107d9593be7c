/*
 * Runs the pack tool in this process with "ypack" put in front as the program name. Its error
 * output, and its standard output unless a stream is given, go to temporary files that are then
 * read back.
 */
#include "tests/tools/ypack_run.h"

#include "tools/ypack.h"

namespace {

std::string Drain(FILE* file) {
  std::string text;
  // Rewinds first because the tool leaves the position at the end of what it wrote. The file is
  // closed here, so each handle can be drained only once.
  std::rewind(file);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  std::fclose(file);
  return text;
}

}  // namespace

ToolRun RunYpack(std::vector<std::string> args, FILE* out) {
  args.insert(args.begin(), "ypack");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  FILE* collected = out == nullptr ? tmpfile() : nullptr;
  FILE* err = tmpfile();
  ToolRun r;
  r.status = YPackRun(static_cast<int>(argv.size()), argv.data(), out != nullptr ? out : collected, err);
  if (collected != nullptr) r.out = Drain(collected);
  r.err = Drain(err);
  return r;
}
