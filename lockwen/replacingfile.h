// A file replaced only once it is complete: written under a temporary name in the target folder
// and renamed over the target at the end.
#pragma once

#include <cstddef>
#include <string>

namespace lockwen {

// Write as often as needed, then Commit. Destroyed without Commit (a failure on the way), it removes
// the temporary file and leaves the target as it was.
class TReplacingFile {
 public:
  explicit TReplacingFile(std::string fileName);
  ~TReplacingFile();
  TReplacingFile(const TReplacingFile&) = delete;
  TReplacingFile& operator=(const TReplacingFile&) = delete;
  void Write(const char* data, size_t size);
  void Commit();

 private:
  [[noreturn]] void Fail(const char* what, int error);
  std::string FFileName;
  std::string FTemp;
  int FHandle = -1;
};

}  // namespace lockwen
