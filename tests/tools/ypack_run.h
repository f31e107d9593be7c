// Runs the pack tool in this process, as its main would, and collects what
// it printed.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

struct ToolRun {
  int status;
  std::string out, err;
};

// args without the program name; out, when given, receives the standard
// output instead of a collected temporary file.
ToolRun RunYpack(std::vector<std::string> args, FILE* out = nullptr);
