/*
 * An in-memory byte stream that reads and writes the raw values binary PDF parts are built from.
 * Every read goes through Take or ReadByte from FPosition, and every write goes through Put at
 * FPosition. Reads past the end give zero bytes, and writes past the end pad with zeros.
 * Multi-byte values are big-endian except ReadLong, so a WriteLong value comes back byte-reversed.
 */
#include "lockwen/pdf/pdfstreams.h"

#include <cmath>

namespace lockwen::pdf {

// Builds the value most significant byte first. For example, 0x12 0x34 gives 0x1234. Past the end
// each byte counts as 0 and the position stops moving, so a short read still returns count bytes'
// worth of value.
uint64_t TPDFCustomStream::Take(int count) {
  uint64_t v = 0;
  for (int i = 0; i < count; ++i) {
    const uint64_t b = FPosition < FData.size() ? static_cast<unsigned char>(FData[FPosition]) : 0;
    if (FPosition < FData.size()) ++FPosition;
    v = (v << 8) | b;
  }
  return v;
}

void TPDFCustomStream::Put(const TBytes& bytes) {
  // After SetPosition beyond the data, the gap is filled with zero bytes first, so replace never
  // starts past the end.
  if (FPosition > FData.size()) FData.resize(FPosition, '\0');
  // Only the bytes already present from the position on are overwritten. The rest of bytes extends
  // the data.
  const size_t overlap = std::min(bytes.size(), FData.size() - FPosition);
  FData.replace(FPosition, overlap, bytes);
  FPosition += bytes.size();
}

int TPDFCustomStream::ReadByte() {
  if (FPosition >= FData.size()) return -1;
  return static_cast<unsigned char>(FData[FPosition++]);
}

int16_t TPDFCustomStream::ReadShort() { return static_cast<int16_t>(Take(2)); }
uint16_t TPDFCustomStream::ReadUShort() { return static_cast<uint16_t>(Take(2)); }
int32_t TPDFCustomStream::ReadInt() { return static_cast<int32_t>(static_cast<uint32_t>(Take(4))); }

uint32_t TPDFCustomStream::ReadOffset(int length) {
  return static_cast<uint32_t>(Take(length >= 2 && length <= 4 ? length : 1));
}

int64_t TPDFCustomStream::ReadLong() {
  uint64_t v = 0;
  // Byte i is shifted by 8*i, so the first byte read lands in the lowest position.
  for (int i = 0; i < 8; ++i) v |= Take(1) << (8 * i);
  return static_cast<int64_t>(v);
}

// Divides the signed 32-bit value by 2^16. For example, 0x00018000 is 98304 / 65536 = 1.5.
float TPDFCustomStream::ReadFixed() { return static_cast<float>(ReadInt() / 65536.0); }

TBytes TPDFCustomStream::ReadArray(size_t length) {
  // Clamps to the bytes left. The inner min keeps a position past the end from underflowing the
  // subtraction.
  const size_t n = std::min(length, FData.size() - std::min(FPosition, FData.size()));
  TBytes out = FData.substr(std::min(FPosition, FData.size()), n);
  FPosition += n;
  return out;
}

std::vector<uint16_t> TPDFCustomStream::ReadShortArray(size_t length) {
  std::vector<uint16_t> out;
  // Stops when the data runs out. A lone trailing byte still yields one element, with a zero low
  // byte from Take.
  for (size_t i = 0; i < length && !AtEnd(); ++i) out.push_back(ReadUShort());
  return out;
}

std::string TPDFCustomStream::ReadString(size_t length) { return ReadArray(length); }

std::string TPDFCustomStream::ReadLine() {
  std::string out;
  for (int b = ReadByte(); b >= 0; b = ReadByte()) {
    if (b == '\r' || b == '\n') break;
    out += static_cast<char>(b);
  }
  return out;
}

TBytes TPDFCustomStream::ToAlignedArray() const {
  TBytes out = FData;
  // Rounds the length up to the next multiple of four. For example, 35 becomes (35+3)/4*4 = 36.
  out.resize((out.size() + 3) / 4 * 4, '\0');
  return out;
}

void TPDFCustomStream::WriteShort(int16_t value) {
  const auto v = static_cast<uint16_t>(value);
  Put({static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)});
}

void TPDFCustomStream::WriteInt(int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  Put({static_cast<char>(v >> 24), static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 8) & 0xFF),
       static_cast<char>(v & 0xFF)});
}

void TPDFCustomStream::WriteLong(int64_t value) {
  const auto v = static_cast<uint64_t>(value);
  TBytes b(8, '\0');
  for (int i = 0; i < 8; ++i) b[i] = static_cast<char>((v >> (8 * (7 - i))) & 0xFF);
  Put(b);
}

void TPDFCustomStream::WriteFixed(double value) {
  // Truncates toward zero. For example, 1.5 gives 98304, and -0.25 gives -16384, written as FF FF
  // C0 00.
  const double scaled = std::trunc(value * 65536.0);
  // Out of range: the nearest value the format holds.
  const double bounded = std::fmax(-2147483648.0, std::fmin(2147483647.0, std::isnan(scaled) ? 0.0 : scaled));
  WriteInt(static_cast<int32_t>(bounded));
}

void TPDFCustomStream::WriteShortArray(const std::vector<uint16_t>& values) {
  // The cast keeps the bit pattern, so 0xABCD goes out as AB CD.
  for (uint16_t v : values) WriteShort(static_cast<int16_t>(v));
}

}  // namespace lockwen::pdf
