// Stream filters: decoding a stream's data through the filter chain its dictionary names, and the
// Flate encoding of new data. Every decoder stops at a decoded-size limit, so a small hostile stream
// cannot exhaust the memory.
#pragma once

#include "lockwen/pdf/pdfobjects.h"

namespace lockwen::pdf {

inline constexpr size_t DefaultDecodeLimit = size_t{512} << 20;

struct TPDFPredictorParams {
  int64_t Predictor = 1, Colors = 1, BitsPerComponent = 8, Columns = 1;
  bool EarlyChange = true;  // LZW only
  static TPDFPredictorParams From(const TPDFDictionary* parms);
};

TBytes FlateDecode(const TBytes& data, size_t limit = DefaultDecodeLimit);
TBytes FlateEncode(const TBytes& data);
TBytes LZWDecode(const TBytes& data, bool earlyChange, size_t limit = DefaultDecodeLimit);
TBytes ASCIIHexDecode(const TBytes& data);
TBytes ASCII85Decode(const TBytes& data);
TBytes RunLengthDecode(const TBytes& data, size_t limit = DefaultDecodeLimit);
// Undoes a PNG (10 to 15) or TIFF (2) predictor; refuses parameters that make no sense.
TBytes ApplyPredictor(const TBytes& data, const TPDFPredictorParams& params);

// Whether every filter of the dictionary's chain is one this engine decodes.
bool CanDecode(const TPDFDictionary& dictionary);
// The data decoded through the whole chain; throws EPDFException for a filter it cannot decode or
// data that does not decode.
TBytes DecodeStreamData(const TPDFDictionary& dictionary, std::string_view data, size_t limit = DefaultDecodeLimit);

}  // namespace lockwen::pdf
