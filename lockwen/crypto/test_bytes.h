/*
 * Converts between raw bytes and lowercase hexadecimal text, so test expectations can be written
 * as readable strings.
 */
#pragma once

// Hexadecimal helpers for the tests of this folder.

#include <string>
#include <string_view>

namespace lockwen::test {

inline std::string Hex(std::string_view ABytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : ABytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

inline std::string Unhex(std::string_view AHex) {
  std::string out;
  // pending holds the first digit of a pair, or -1. Any character that is not a hex digit is
  // skipped, so "de ad" gives the same two bytes as "dead".
  int pending = -1;
  for (char c : AHex) {
    int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (v < 0) continue;
    if (pending < 0) {
      pending = v;
    } else {
      out.push_back(static_cast<char>(pending * 16 + v));
      pending = -1;
    }
  }
  // An odd trailing digit becomes the high nibble of a last byte: "abc" gives ab c0.
  if (pending >= 0) out.push_back(static_cast<char>(pending * 16));
  return out;
}

}  // namespace lockwen::test
