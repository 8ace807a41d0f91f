// A byte stream in memory with the raw value operations that binary parts of a PDF (font programs,
// cross-reference stream rows) are read and written with. Multi-byte values are big-endian except
// where a comment says otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lockwen/pdf/pdfobjects.h"

namespace lockwen::pdf {

class TPDFCustomStream {
 public:
  TPDFCustomStream() = default;
  explicit TPDFCustomStream(TBytes data) : FData(std::move(data)) {}
  virtual ~TPDFCustomStream() = default;

  int64_t Position() const { return static_cast<int64_t>(FPosition); }
  void SetPosition(int64_t position) { FPosition = position < 0 ? 0 : static_cast<size_t>(position); }
  int64_t Size() const { return static_cast<int64_t>(FData.size()); }
  bool AtEnd() const { return FPosition >= FData.size(); }

  // The next byte as 0..255, or -1 at the end.
  int ReadByte();
  int16_t ReadShort();
  uint16_t ReadUShort();
  int32_t ReadInt();
  // length 2, 3 or 4: that many bytes; any other length: one byte.
  uint32_t ReadOffset(int length);
  int64_t ReadLong();  // eight bytes, low byte first
  float ReadFixed();   // 16.16 fixed point
  TBytes ReadArray(size_t length);
  std::vector<uint16_t> ReadShortArray(size_t length);
  std::string ReadString(size_t length);
  // The bytes up to a CR or LF (consumed, not returned) or the end.
  std::string ReadLine();
  // The whole stream, padded with zero bytes to a multiple of four.
  TBytes ToAlignedArray() const;

  void WriteByte(uint8_t value) { Put(std::string(1, static_cast<char>(value))); }
  void WriteShort(int16_t value);
  void WriteInt(int32_t value);
  void WriteLong(int64_t value);
  void WriteFixed(double value);
  void WriteDouble(double value) { Put(FormatReal(value)); }
  void WriteString(const std::u16string& text) { Put(TextToBytes(text)); }
  void WriteSpace() { Put(" "); }
  void WriteArray(const TBytes& bytes) { Put(bytes); }
  void WriteArray(const TBytes& bytes, size_t count) { Put(bytes.substr(0, count)); }
  void WriteEmptyArray(size_t length) { Put(TBytes(length, '\0')); }
  void WriteShortArray(const std::vector<uint16_t>& values);

 protected:
  // Reading past the end gives zero bytes: the callers check lengths against the data first.
  uint64_t Take(int count);
  void Put(const TBytes& bytes);

  TBytes FData;
  size_t FPosition = 0;
};

// What the token writer writes into.
class TPDFDocumentCustomStream : public TPDFCustomStream {
 public:
  using TPDFCustomStream::TPDFCustomStream;
};

class TPDFMemoryStream : public TPDFDocumentCustomStream {
 public:
  using TPDFDocumentCustomStream::TPDFDocumentCustomStream;
  TBytes GetData() const { return FData; }
};

}  // namespace lockwen::pdf
