#pragma once
// Test support: runs a shell command and gives its exit status and its output (stderr too).
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace lockwen_test {

struct ShellRun {
  int status;
  std::string output;
};

// One argument for the shell, whatever it holds.
inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline ShellRun Shell(const std::string& command) {
  ShellRun r{-1, {}};
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), p)) > 0) r.output.append(buffer.data(), n);
  const int status = ::pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace lockwen_test
