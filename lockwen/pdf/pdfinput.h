// The bytes of a loaded document: a buffer of its own, or a read-only mapping of the file.
//
// A mapped file costs memory only for the pages being read; ReleasePages gives them back, and they are
// read from the file again when touched. So a file of large images is never held whole: each stream
// occupies memory while it is being encrypted and written, as if it had been read in pieces. The file
// must not be shortened by another program while a document is loaded from it (the system would stop
// the process on touching the missing pages); the program's own saves write a new file and rename it,
// which leaves the mapped one intact.
#pragma once

#include <string>
#include <string_view>

namespace lockwen::pdf {

class TPDFInputData {
 public:
  TPDFInputData() = default;
  explicit TPDFInputData(std::string data) : FOwned(std::move(data)) {}
  // A regular, non-empty file on a local file system is mapped; anything else (a pipe, a device, a
  // file on a network share) is read whole.
  static TPDFInputData FromFile(const std::string& fileName);

  TPDFInputData(TPDFInputData&& other) noexcept;
  TPDFInputData& operator=(TPDFInputData&& other) noexcept;
  TPDFInputData(const TPDFInputData&) = delete;
  TPDFInputData& operator=(const TPDFInputData&) = delete;
  ~TPDFInputData();

  std::string_view View() const {
    return FMap ? std::string_view(FMap, FMapSize) : std::string_view(FOwned);
  }
  bool Mapped() const { return FMap != nullptr; }
  // The pages of a mapping read so far go back to the system; a buffer of its own stays as it is.
  void ReleasePages() const;

 private:
  void Unmap();

  std::string FOwned;
  const char* FMap = nullptr;
  size_t FMapSize = 0;
};

}  // namespace lockwen::pdf
