/*
 * Decodes the data of a PDF stream through the filters its dictionary names, and compresses data
 * with zlib for writing. FilterChain turns the Filter and DecodeParms entries into an ordered list
 * of steps. DecodeStreamData runs those steps in order, feeding each decoder's output to the next
 * and applying the PNG or TIFF predictor after Flate and LZW, while CanDecode only checks the
 * names in the same list. Flate, LZW and run-length decoding take a byte limit and throw before
 * their output would pass it, and DecodeStreamData checks the result of each step against that
 * limit.
 */
#include "lockwen/pdf/pdffilters.h"

#include <zlib.h>

#include <cstring>

namespace lockwen::pdf {

namespace {

// The one error for output over the limit, raised by the decoders and by DecodeStreamData.
[[noreturn]] void TooLarge() { throw EPDFException("A PDF adatfolyam kibontva túl nagy."); }

// Called before appending, so out never grows past limit.
void Grow(TBytes& out, size_t more, size_t limit) {
  if (out.size() + more > limit) TooLarge();
}

// windowBits: 15 for the zlib format, -15 for a raw deflate stream.
bool Inflate(const TBytes& data, int windowBits, size_t limit, TBytes& out) {
  z_stream z{};
  if (inflateInit2(&z, windowBits) != Z_OK) throw std::bad_alloc();
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  // Inflating in 64 KiB pieces lets the limit be checked after each piece rather than only at the
  // end.
  char buffer[65536];
  int rc = Z_OK;
  bool any = false;
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    const size_t got = sizeof buffer - z.avail_out;
    if (got) {
      if (out.size() + got > limit) {
        // zlib's state is released before the throw leaves the function.
        inflateEnd(&z);
        TooLarge();
      }
      out.append(buffer, got);
      any = true;
    }
    if (rc == Z_BUF_ERROR && z.avail_in == 0) break;  // truncated data: keep what came out
  }
  inflateEnd(&z);
  // A wrong Adler-32 or a cut end still leaves the full data decoded; only a stream that gave
  // nothing at all failed.
  return rc == Z_STREAM_END || any;
}

}  // namespace

TPDFPredictorParams TPDFPredictorParams::From(const TPDFDictionary* p) {
  TPDFPredictorParams r;
  // Without a parameter dictionary the defaults mean no predictor, so ApplyPredictor hands the
  // data back unchanged.
  if (!p) return r;
  r.Predictor = p->GetInteger("Predictor", 1);
  r.Colors = p->GetInteger("Colors", 1);
  r.BitsPerComponent = p->GetInteger("BitsPerComponent", 8);
  r.Columns = p->GetInteger("Columns", 1);
  r.EarlyChange = p->GetInteger("EarlyChange", 1) != 0;
  return r;
}

TBytes FlateDecode(const TBytes& data, size_t limit) {
  TBytes out;
  // windowBits 15 expects the two-byte zlib header; the raw try below follows only when this
  // attempt produced nothing.
  if (Inflate(data, 15, limit, out)) return out;
  // Some writers leave out the zlib header: read the data as a raw deflate stream.
  out.clear();
  if (Inflate(data, -15, limit, out)) return out;
  throw EPDFException("A FlateDecode adatfolyam hibás.");
}

TBytes FlateEncode(const TBytes& data) {
  // compressBound is the largest output compress2 can produce, so the buffer is large enough; size
  // then holds the real length for the resize.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  TBytes out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
    throw std::bad_alloc();
  out.resize(size);
  return out;
}

TBytes LZWDecode(const TBytes& data, bool earlyChange, size_t limit) {
  // Entries 0..255 are the single bytes, and 256 (clear) and 257 (end) are placeholders, so new
  // entries start at 258.
  std::vector<TBytes> table;
  auto reset = [&] {
    table.assign(258, TBytes());
    for (int i = 0; i < 256; ++i) table[i] = TBytes(1, static_cast<char>(i));
  };
  reset();
  TBytes out;
  int codeLength = 9;
  uint32_t buffer = 0;
  int bits = 0;
  int previous = -1;
  for (unsigned char byte : data) {
    // Codes are read high bit first; at most 11 bits stay unread between bytes, so bits never
    // passes 19 and the bits shifted out of buffer are never needed.
    buffer = (buffer << 8) | byte;
    bits += 8;
    while (bits >= codeLength) {
      const int code = static_cast<int>((buffer >> (bits - codeLength)) & ((1u << codeLength) - 1));
      bits -= codeLength;
      if (code == 256) {
        reset();
        codeLength = 9;
        previous = -1;
        continue;
      }
      if (code == 257) return out;
      TBytes entry;
      if (code < static_cast<int>(table.size())) {
        entry = table[code];
        // Each known code that follows another adds a new entry: the previous entry plus this
        // entry's first byte.
        if (previous >= 0) table.push_back(table[previous] + entry[0]);
      } else if (code == static_cast<int>(table.size()) && previous >= 0) {
        entry = table[previous] + table[previous][0];
        table.push_back(entry);
      } else {
        throw EPDFException("Az LZWDecode adatfolyam hibás.");
      }
      Grow(out, entry.size(), limit);
      out += entry;
      previous = code;
      // With EarlyChange the width grows one entry sooner: 511 entries already switch to 10 bits
      // instead of 512.
      const size_t next = table.size() + (earlyChange ? 1 : 0);
      if (next >= 2048) {
        codeLength = 12;
      } else if (next >= 1024) {
        codeLength = 11;
      } else if (next >= 512) {
        codeLength = 10;
      }
      if (table.size() >= 4096) previous = -1;  // a full table takes no new entries until a reset
    }
  }
  return out;
}

TBytes ASCIIHexDecode(const TBytes& data) {
  TBytes out;
  int high = -1;
  for (unsigned char c : data) {
    if (c == '>') break;
    // NUL, tab, line feed, form feed, carriage return and space are PDF white space and are
    // skipped.
    if ((c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32)) continue;
    if (!IsHexDigit(c)) throw EPDFException("Az ASCIIHexDecode adatfolyam hibás.");
    const int v = HexDigitValue(c);
    if (high < 0) {
      high = v;
    } else {
      out += static_cast<char>(high * 16 + v);
      high = -1;
    }
  }
  // An odd final digit counts as if followed by 0: 7> gives 0x70.
  if (high >= 0) out += static_cast<char>(high * 16);
  return out;
}

TBytes ASCII85Decode(const TBytes& data) {
  TBytes out;
  uint64_t group = 0;
  int count = 0;
  size_t i = 0;
  // The optional <~ opening is skipped; a ~ ends the data, as in the ~> closing.
  if (data.size() >= 2 && data[0] == '<' && data[1] == '~') i = 2;
  for (; i < data.size(); ++i) {
    const unsigned char c = data[i];
    if (c == '~') break;
    if ((c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32)) continue;
    // z stands for four zero bytes only at the start of a group; inside a group it fails the range
    // check below.
    if (c == 'z' && count == 0) {
      out.append(4, '\0');
      continue;
    }
    if (c < '!' || c > 'u') throw EPDFException("Az ASCII85Decode adatfolyam hibás.");
    group = group * 85 + (c - '!');
    if (++count == 5) {
      // Five digits can reach 85^5 - 1, which is past 32 bits, so a group such as uuuuu is
      // refused.
      if (group > 0xFFFFFFFFu) throw EPDFException("Az ASCII85Decode adatfolyam hibás.");
      for (int k = 3; k >= 0; --k) out += static_cast<char>((group >> (8 * k)) & 0xFF);
      group = 0;
      count = 0;
    }
  }
  // A lone final digit cannot encode a byte.
  if (count == 1) throw EPDFException("Az ASCII85Decode adatfolyam hibás.");
  if (count > 1) {
    // A final group of n digits is padded with u (84) and yields n - 1 bytes: two digits give one
    // byte.
    for (int k = count; k < 5; ++k) group = group * 85 + 84;
    for (int k = 0; k < count - 1; ++k) out += static_cast<char>((group >> (8 * (3 - k))) & 0xFF);
  }
  return out;
}

TBytes RunLengthDecode(const TBytes& data, size_t limit) {
  TBytes out;
  for (size_t i = 0; i < data.size();) {
    // Length byte: 0..127 copies n + 1 literal bytes, 129..255 repeats the next byte 257 - n
    // times, and 128 ends the data; 254 repeats it three times.
    const unsigned char n = data[i++];
    if (n == 128) break;
    if (n < 128) {
      // A literal run cut short by the end of the data copies only the bytes that are there.
      const size_t len = std::min<size_t>(n + 1, data.size() - i);
      Grow(out, len, limit);
      out.append(data, i, len);
      i += len;
    } else if (i < data.size()) {
      Grow(out, 257 - n, limit);
      out.append(257 - n, data[i++]);
    }
  }
  return out;
}

TBytes ApplyPredictor(const TBytes& data, const TPDFPredictorParams& p) {
  if (p.Predictor == 1) return data;
  const int64_t bpc = p.BitsPerComponent;
  // Only the component widths 1, 2, 4, 8 and 16 are accepted, and Colors and Columns are bounded
  // before they enter the row length.
  if (!(bpc == 1 || bpc == 2 || bpc == 4 || bpc == 8 || bpc == 16) || p.Colors < 1 || p.Colors > 32 ||
      p.Columns < 1 || p.Columns > (1 << 24))
    throw EPDFException("Hibás előrejelző-paraméterek a PDF adatfolyamban.");
  const size_t bitsPerPixel = static_cast<size_t>(p.Colors * bpc);
  // Below one byte per pixel the left neighbour is simply the previous byte: one colour of 4 bits
  // gives bpp 1.
  const size_t bpp = std::max<size_t>(1, bitsPerPixel / 8);
  // Rows are padded to whole bytes: 5 columns of 1 bit give a row of one byte.
  const size_t rowLength = (static_cast<size_t>(p.Columns) * bitsPerPixel + 7) / 8;
  TBytes out;
  if (p.Predictor == 2) {
    if (bpc != 8) throw EPDFException("A TIFF előrejelző csak 8 bites összetevőkkel támogatott.");
    out = data;
    // Only whole rows are undone and a trailing partial row stays as it is; each byte adds the
    // byte one pixel to its left, wrapping modulo 256.
    for (size_t row = 0; row + rowLength <= out.size(); row += rowLength)
      for (size_t i = bpp; i < rowLength; ++i) out[row + i] = static_cast<char>(out[row + i] + out[row + i - bpp]);
    return out;
  }
  // The value 10..15 only selects the PNG path; each row's own first byte chooses the filter for
  // that row.
  if (p.Predictor < 10 || p.Predictor > 15) throw EPDFException("Ismeretlen előrejelző a PDF adatfolyamban.");
  // The row above the first one is all zeros.
  TBytes previous(rowLength, '\0');
  out.reserve(data.size());
  for (size_t at = 0; at < data.size();) {
    const unsigned char type = data[at++];
    const size_t len = std::min(rowLength, data.size() - at);
    TBytes row(data, at, len);
    // A short last row is padded with zeros for the arithmetic, but only its len real bytes are
    // output.
    row.resize(rowLength, '\0');
    at += len;
    for (size_t i = 0; i < rowLength; ++i) {
      const int a = i >= bpp ? static_cast<unsigned char>(row[i - bpp]) : 0;
      const int b = static_cast<unsigned char>(previous[i]);
      const int c = i >= bpp ? static_cast<unsigned char>(previous[i - bpp]) : 0;
      int x = static_cast<unsigned char>(row[i]);
      switch (type) {
        case 0: break;
        case 1: x += a; break;
        case 2: x += b; break;
        // Integer division rounds the average down.
        case 3: x += (a + b) / 2; break;
        case 4: {
          // Picks whichever of left, above and upper-left is nearest to a + b - c, ties going to
          // left and then to above; a=10, b=20, c=15 give pp 15, pa 5, pb 5, pc 0 and pick c.
          const int pp = a + b - c, pa = std::abs(pp - a), pb = std::abs(pp - b), pc = std::abs(pp - c);
          x += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default: throw EPDFException("Hibás PNG előrejelző-sor a PDF adatfolyamban.");
      }
      row[i] = static_cast<char>(x & 0xFF);
    }
    out.append(row, 0, len);
    previous = row;
  }
  return out;
}

namespace {

struct TFilterStep {
  std::string name;
  const TPDFDictionary* parms;
};

std::vector<TFilterStep> FilterChain(const TPDFDictionary& d) {
  std::vector<TFilterStep> steps;
  TPDFBase* filter = d.GetObject("Filter");
  TPDFBase* parms = d.GetObject("DecodeParms");
  auto parmAt = [&](size_t i) -> const TPDFDictionary* {
    if (!parms) return nullptr;
    // A single DecodeParms dictionary belongs to the first filter only.
    if (parms->ObjectType() == otDictionary) return i == 0 ? static_cast<TPDFDictionary*>(parms) : nullptr;
    if (parms->ObjectType() == otArray) {
      auto* a = static_cast<TPDFArray*>(parms);
      // An array entry that is not a dictionary, such as null, leaves its filter without
      // parameters.
      if (i < a->Count() && a->GetElement(i)->ObjectType() == otDictionary)
        return static_cast<TPDFDictionary*>(a->GetElement(i));
    }
    return nullptr;
  };
  // Without a Filter entry the data is stored as is, and the chain is empty.
  if (!filter) return steps;
  if (filter->ObjectType() == otName) {
    steps.push_back({static_cast<TPDFName*>(filter)->Value(), parmAt(0)});
  } else if (filter->ObjectType() == otArray) {
    auto* a = static_cast<TPDFArray*>(filter);
    for (size_t i = 0; i < a->Count(); ++i) {
      TPDFBase* e = a->GetElement(i);
      if (e->ObjectType() != otName) throw EPDFException("Hibás szűrőlista a PDF adatfolyamban.");
      steps.push_back({static_cast<TPDFName*>(e)->Value(), parmAt(i)});
    }
  } else {
    // A Filter that is neither a name nor an array is treated as malformed.
    throw EPDFException("Hibás szűrőlista a PDF adatfolyamban.");
  }
  return steps;
}

bool Known(const std::string& n) {
  // The full names and their short forms are accepted alike.
  return n == "FlateDecode" || n == "Fl" || n == "LZWDecode" || n == "LZW" || n == "ASCIIHexDecode" || n == "AHx" ||
         n == "ASCII85Decode" || n == "A85" || n == "RunLengthDecode" || n == "RL";
}

}  // namespace

bool CanDecode(const TPDFDictionary& d) {
  try {
    for (const auto& s : FilterChain(d))
      if (!Known(s.name)) return false;
    return true;
  } catch (const EPDFException&) {
    return false;
  }
}

TBytes DecodeStreamData(const TPDFDictionary& d, std::string_view data, size_t limit) {
  TBytes out(data);
  for (const auto& s : FilterChain(d)) {
    const auto p = TPDFPredictorParams::From(s.parms);
    if (s.name == "FlateDecode" || s.name == "Fl") {
      // Predictors apply only after Flate and LZW, to that step's output.
      out = ApplyPredictor(FlateDecode(out, limit), p);
    } else if (s.name == "LZWDecode" || s.name == "LZW") {
      out = ApplyPredictor(LZWDecode(out, p.EarlyChange, limit), p);
    } else if (s.name == "ASCIIHexDecode" || s.name == "AHx") {
      out = ASCIIHexDecode(out);
    } else if (s.name == "ASCII85Decode" || s.name == "A85") {
      out = ASCII85Decode(out);
    } else if (s.name == "RunLengthDecode" || s.name == "RL") {
      out = RunLengthDecode(out, limit);
    } else {
      // An unknown filter stops the whole decode; CanDecode lets a caller check this first.
      throw EPDFException("A PDF adatfolyam szűrője nem támogatott: " + s.name);
    }
    // The hex and ASCII85 decoders take no limit, so the result of each step is checked here as
    // well.
    if (out.size() > limit) TooLarge();
  }
  return out;
}

}  // namespace lockwen::pdf
