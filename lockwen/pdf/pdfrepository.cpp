/*
 * Turns the bytes of a PDF document into an object table and reads objects from it on demand. Load
 * finds the header and startxref, then walks the cross-reference chain (tables, streams, /Prev and
 * /XRefStm) and merges the trailers from newest to oldest. When any step fails or no /Root
 * results, Recover builds the table from a scan for "N G obj" headers instead. FetchObject first
 * checks the cache. Otherwise an in-use entry is read at its confirmed offset, falling back to the
 * header index, and a compressed entry is read from its object stream, whose decoded form is
 * cached in FObjectStreams. SetEncryption drops cached objects so they are read again with
 * decryption, and Touched releases input pages once reads spread too far.
 */
#include "lockwen/pdf/pdfrepository.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace lockwen::pdf {

namespace {

// Counts NUL as white space, as the parser does.
bool IsWhite(unsigned char c) { return TPDFBaseParser::IsWhiteSpace(c); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// A cross-reference section may sit up to this far from its written offset.
constexpr size_t XRefWindow = 60;
// The most objects FetchObject may be loading at once, one inside the other.
constexpr size_t MaxLoadNesting = 32;
// How far the reads of the input may spread before its pages are given back.
constexpr size_t TouchedSpan = size_t{2} << 20;

}  // namespace

// The offsets stored in Objects already include /First.
struct TPDFDocumentRepository::TObjectStream {
  TBytes Data;
  std::vector<std::pair<int32_t, size_t>> Objects;  // number, offset from the start of Data
};

TPDFDocumentRepository::TPDFDocumentRepository(TBytes data) : TPDFDocumentRepository(TPDFInputData(std::move(data))) {}
// The view is taken once the input sits in its member: a short buffer moves with its bytes.
TPDFDocumentRepository::TPDFDocumentRepository(TPDFInputData input) : FInput(std::move(input)), FData(FInput.View()) {}
TPDFDocumentRepository::~TPDFDocumentRepository() { Clear(); }

// Only the encryption object keeps its cached copy, since LoadAt never decrypts it. Object streams
// are dropped because their decoded data was read without the key.
void TPDFDocumentRepository::SetEncryption(IEncryptionInfo* info, int32_t encryptObjectNumber) {
  FEncryption = info;
  FEncryptNumber = encryptObjectNumber;
  // Objects read before the handler existed hold encrypted strings; read them again.
  for (auto it = FReferences.begin(); it != FReferences.end();) {
    if (it->first == encryptObjectNumber) {
      ++it;
    } else {
      it = FReferences.erase(it);
    }
  }
  FObjectStreams.clear();
}

// FHeader is where "%PDF-" starts; later code uses it to shift written offsets that ignore garbage
// before the header. The version is the three bytes after it, such as "1.7".
void TPDFDocumentRepository::Load() {
  FHeader = FData.find("%PDF-");
  if (FHeader == TBytes::npos) RaiseFormatError();
  if (FData.size() >= FHeader + 8) TextToVersion(TBytes(FData.substr(FHeader + 5, 3)), FVersion);

  int64_t startxref = -1;
  const size_t at = FData.rfind("startxref");
  if (at != TBytes::npos) {
    TPDFBaseParser p(FData, at + 9);
    p.SkipSpaces();
    PBase n = p.ReadObject();
    if (n && n->ObjectType() == otInteger) startxref = static_cast<TPDFInteger*>(n.get())->Value();
  }
  // A missing, zero or negative startxref goes straight to recovery. So do aborts and format
  // errors while the chain is read.
  if (startxref > 0) {
    try {
      ReadChain(startxref);
    } catch (const EPDFAbortException&) {
      FRecovered = true;
    } catch (const EPDFException&) {
      FRecovered = true;
    }
  } else {
    FRecovered = true;
  }
  // A chain that reads without error but gives no /Root is recovered too. If recovery finds none
  // either, the document is refused.
  if (!FRecovered && (!FTrailer || !FTrailer->GetDictionary("Root"))) FRecovered = true;
  if (FRecovered) Recover();
  if (!FTrailer || !FTrailer->GetDictionary("Root")) RaiseFormatError();
}

// The visited set is shared with ReadSection, so an offset is read at most once, whether a /Prev
// or an /XRefStm points to it. A section that cannot be read stops the walk and sets FRecovered,
// which Load then acts on.
void TPDFDocumentRepository::ReadChain(int64_t startxref) {
  std::set<int64_t> visited;
  std::vector<int64_t> pending{startxref};
  while (!pending.empty()) {
    const int64_t offset = pending.back();
    pending.pop_back();
    if (!visited.insert(offset).second) continue;  // a cyclic /Prev ends here
    PDictionary trailer;
    if (!ReadSection(offset, trailer, visited)) {
      FRecovered = true;
      return;
    }
    // A table with no trailer dictionary adds its entries but gives no /Prev to follow.
    if (!trailer) continue;
    MergeTrailer(trailer.get());
    const TPDFBase* prev = trailer->TryGetObject("Prev");
    if (prev && prev->ObjectType() == otInteger) {
      const int64_t p = static_cast<const TPDFInteger*>(prev)->Value();
      if (p > 0) pending.push_back(p);
    }
  }
}

// The merged trailer is a reader dictionary over this repository, so its references resolve. A key
// already present is kept, and sections arrive newest first, so a newer /Size 10 wins over an
// older /Size 8. Keys that only describe one section or its stream are never merged.
void TPDFDocumentRepository::MergeTrailer(TPDFDictionary* older) {
  if (!FTrailer) {
    FTrailer = PDictionary(new TPDFReaderDictionary(this));
  }
  for (const auto& [key, value] : older->Entries()) {
    if (key == "Prev" || key == "XRefStm" || key == "Type" || key == "W" || key == "Index" || key == "Filter" ||
        key == "DecodeParms" || key == "Length")
      continue;
    if (!FTrailer->Contains(key)) FTrailer->Add(key, value);
  }
}

// Each candidate is the offset as written and the offset shifted by the header. With the header at
// 100 and a written offset of 500, 500 is tried first, then 600. Candidates outside the data are
// dropped.
bool TPDFDocumentRepository::ReadSection(int64_t offset, PDictionary& trailer, std::set<int64_t>& visited) {
  // Written offsets count from the header, which garbage before it moves.
  std::vector<size_t> candidates;
  for (int64_t c : {offset, offset + static_cast<int64_t>(FHeader)})
    if (c >= 0 && static_cast<uint64_t>(c) < FData.size()) candidates.push_back(static_cast<size_t>(c));
  for (size_t c : candidates) {
    // The table where the offset says, else the nearest "xref" within the window that is not the
    // tail of a "startxref".
    size_t found = TBytes::npos;
    // The window is 60 bytes on each side of the candidate, and the closest match wins. A match
    // preceded by "start" is the keyword startxref and is skipped.
    const size_t from = c > XRefWindow ? c - XRefWindow : 0;
    for (size_t f = FData.find("xref", from); f != TBytes::npos && f <= c + XRefWindow; f = FData.find("xref", f + 1)) {
      if (f >= 5 && FData.compare(f - 5, 5, "start") == 0) continue;
      const auto distance = [c](size_t x) { return x > c ? x - c : c - x; };
      if (found == TBytes::npos || distance(f) < distance(found)) found = f;
    }
    if (found != TBytes::npos) {
      if (!ReadTable(found, trailer, false)) return false;
      if (trailer) {
        // The hidden stream of a hybrid file may fill entries its table marked free. Its own
        // trailer is ignored, and its offset joins the visited set.
        const TPDFBase* hidden = trailer->TryGetObject("XRefStm");
        if (hidden && hidden->ObjectType() == otInteger) {
          const int64_t h = static_cast<const TPDFInteger*>(hidden)->Value();
          PDictionary ignored;
          if (visited.insert(h).second) ReadXRefStream(h, ignored, true);
        }
      }
      return true;
    }
  }
  // With no table near any candidate, a cross-reference stream is tried at each one.
  for (size_t c : candidates)
    if (ReadXRefStream(static_cast<int64_t>(c), trailer, false)) return true;
  return false;
}

// Subsections begin with "first count" and end at the first position that does not start with a
// digit, normally the trailer keyword. Both numbers are capped at the int32 maximum. For "0 3",
// the three entries get numbers 0, 1 and 2.
bool TPDFDocumentRepository::ReadTable(size_t at, PDictionary& trailer, bool) {
  size_t pos = at + 4;
  auto skip = [&] {
    while (pos < FData.size() && IsWhite(FData[pos])) ++pos;
  };
  auto number = [&](int64_t& v) {
    skip();
    if (pos >= FData.size() || !IsDigit(FData[pos])) return false;
    v = 0;
    while (pos < FData.size() && IsDigit(FData[pos])) {
      v = v * 10 + (FData[pos++] - '0');
      if (v > std::numeric_limits<int32_t>::max()) return false;
    }
    return true;
  };
  for (;;) {
    skip();
    if (pos >= FData.size() || !IsDigit(FData[pos])) break;
    int64_t first = 0, count = 0;
    if (!number(first) || !number(count)) return false;
    for (int64_t i = 0; i < count; ++i) {
      skip();
      // "oooooooooo ggggg t": offsets and generations as digits, the type n or f.
      if (pos + 18 > FData.size()) return false;
      int64_t off = 0, gen = 0;
      for (int k = 0; k < 10; ++k) {
        if (!IsDigit(FData[pos + k])) return false;
        off = off * 10 + (FData[pos + k] - '0');
      }
      if (FData[pos + 10] != ' ') return false;
      for (int k = 11; k < 16; ++k) {
        if (!IsDigit(FData[pos + k])) return false;
        gen = gen * 10 + (FData[pos + k] - '0');
      }
      if (FData[pos + 16] != ' ') return false;
      const char type = FData[pos + 17];
      pos += 18;
      // The table of some writers starts at 1 although its first entry is the free head of 0.
      if (i == 0 && first == 1 && off == 0 && gen == 65535 && type == 'f') first = 0;
      // A count that carries numbers past the int32 range fails the table; types other than n and
      // f use up their 18 bytes but add nothing.
      const int64_t num = first + i;
      if (num > std::numeric_limits<int32_t>::max()) return false;
      TXRefEntry e;
      e.Offset = off;
      // Five digits can reach 99999, so the generation is clamped to 65535.
      e.Generation = static_cast<int32_t>(std::min<int64_t>(gen, 65535));
      if (type == 'n') {
        e.Kind = TXRefEntry::InUse;
        AddEntry(static_cast<int32_t>(num), e);
      } else if (type == 'f') {
        e.Kind = TXRefEntry::Free;
        AddEntry(static_cast<int32_t>(num), e);
      }
    }
  }
  // The trailer is the first "trailer" after the entries. A missing one leaves the output empty
  // but still counts as success.
  const size_t t = FData.find("trailer", pos);
  if (t != TBytes::npos) {
    TPDFStructureParser p(this, FData, t + 7);
    PBase d = p.ReadObject();
    if (d && d->ObjectType() == otDictionary) trailer = PDictionary(static_cast<TPDFDictionary*>(d.get()));
  }
  return true;
}

// Returns false when the object cannot be read, is not a stream, or lacks /Type /XRef. When /W is
// missing or does not have three entries, the trailer is still given and no entries are added.
bool TPDFDocumentRepository::ReadXRefStream(int64_t offset, PDictionary& trailer, bool replaceFree) {
  if (offset < 0 || static_cast<uint64_t>(offset) >= FData.size()) return false;
  PBase object;
  try {
    TPDFStructureParser p(this, FData);
    int32_t n, g;
    object = p.ReadIndirectObject(static_cast<size_t>(offset), n, g);
  } catch (const EPDFAbortException&) {
    return false;
  }
  if (!object || object->ObjectType() != otStream) return false;
  auto* stream = static_cast<TPDFStream*>(object.get());
  TPDFDictionary* d = stream->Dictionary();
  if (d->GetName("Type") != "XRef") return false;
  trailer = PDictionary(d);
  TPDFArray* w = d->GetArray("W");
  if (!w || w->Count() != 3) return true;
  int64_t widths[3];
  for (int i = 0; i < 3; ++i) {
    widths[i] = static_cast<int64_t>(ToDouble(w->GetElement(i)));
    // Each field is 0 to 8 bytes wide, so a value fits into 64 bits.
    if (widths[i] < 0 || widths[i] > 8) RaiseFormatError();
  }
  std::vector<std::pair<int64_t, int64_t>> ranges;
  // /Index holds pairs of first number and count. An odd-length /Index gives no ranges, and so no
  // entries. Without /Index the single range is 0 to /Size.
  if (TPDFArray* index = d->GetArray("Index")) {
    if (index->Count() % 2 == 0)
      for (size_t i = 0; i + 1 < index->Count(); i += 2)
        ranges.emplace_back(static_cast<int64_t>(ToDouble(index->GetElement(i))),
                            static_cast<int64_t>(ToDouble(index->GetElement(i + 1))));
  } else {
    const int64_t size = d->GetInteger("Size", 0);
    if (size < 1) RaiseAbort();
    ranges.emplace_back(0, size);
  }
  const TBytes data = DecodeStreamData(*d, stream->Data());
  // Every entry takes its row of the data, so the data bounds the work: a /Size or /Index of
  // billions over a few bytes, or rows zero bytes wide, is refused before the first entry.
  const int64_t rowWidth = widths[0] + widths[1] + widths[2];
  // A check example: /W [1 2 1] makes rows 4 bytes wide, so 100 bytes of data allow at most 25
  // entries over all ranges.
  if (rowWidth == 0) RaiseFormatError();
  int64_t rows = 0;
  for (const auto& [first, count] : ranges) {
    if (first < 0 || count < 0 || first + count > std::numeric_limits<int32_t>::max()) RaiseFormatError();
    rows += count;
    if (rows > static_cast<int64_t>(data.size() / static_cast<size_t>(rowWidth))) RaiseFormatError();
  }
  size_t pos = 0;
  // Fields are big-endian. A zero-width field takes its default: type 1, others 0. The top bit is
  // masked off, so a value read is never negative.
  auto field = [&](int64_t width, int64_t empty) -> int64_t {
    if (width == 0) return empty;
    if (pos + static_cast<size_t>(width) > data.size()) RaiseFormatError();
    uint64_t v = 0;
    for (int64_t k = 0; k < width; ++k) v = (v << 8) | static_cast<unsigned char>(data[pos++]);
    return static_cast<int64_t>(v & 0x7FFFFFFFFFFFFFFFull);
  };
  for (const auto& [first, count] : ranges) {
    if (first < 0 || count < 0 || first + count > std::numeric_limits<int32_t>::max()) RaiseFormatError();
    for (int64_t i = 0; i < count; ++i) {
      const int64_t type = field(widths[0], 1), f2 = field(widths[1], 0), f3 = field(widths[2], 0);
      TXRefEntry e;
      if (type == 0) {
        e.Kind = TXRefEntry::Free;
      } else if (type == 1) {
        e.Kind = TXRefEntry::InUse;
        e.Offset = f2;
        e.Generation = static_cast<int32_t>(std::min<int64_t>(f3, 65535));
      } else if (type == 2) {
        e.Kind = TXRefEntry::Compressed;
        // A compressed entry whose stream number or index does not fit int32 is skipped, as are
        // unknown types.
        if (f2 > std::numeric_limits<int32_t>::max() || f3 > std::numeric_limits<int32_t>::max()) continue;
        e.StreamNumber = static_cast<int32_t>(f2);
        e.Index = static_cast<int32_t>(f3);
      } else {
        continue;
      }
      AddEntry(static_cast<int32_t>(first + i), e, replaceFree);
    }
  }
  return true;
}

// Sections are read newest first, so the first entry for a number stays. The one exception
// replaces a free entry with a used one when replaceFree is set.
void TPDFDocumentRepository::AddEntry(int32_t number, const TXRefEntry& entry, bool replaceFree) {
  auto it = FEntries.find(number);
  if (it == FEntries.end()) {
    FEntries.emplace(number, entry);
  } else if (replaceFree && it->second.Kind == TXRefEntry::Free && entry.Kind != TXRefEntry::Free) {
    // A hybrid file's table marks the objects of its hidden stream free for older readers.
    it->second = entry;
  }
}

// Runs at most once. A header is "obj" followed by white space, a delimiter or the end; before it
// come white space, 1 to 5 generation digits, white space, 1 to 10 number digits, and white space,
// a delimiter or the start of the data. In "12 0 obj" the offset of "1" is stored for 12, while
// "endobj" fails because "end" is not a generation.
void TPDFDocumentRepository::BuildHeaderIndex() {
  if (FIndexBuilt) return;
  FIndexBuilt = true;
  const char* d = FData.data();
  const size_t size = FData.size();
  // The scan reads the whole file; its pages need not stay.
  struct TRelease {
    TPDFDocumentRepository& Repository;
    ~TRelease() { Repository.ReleaseInputPages(); }
  } release{*this};
  for (size_t at = FData.find("obj"); at != TBytes::npos; at = FData.find("obj", at + 3)) {
    if (at + 3 < size && !IsWhite(d[at + 3]) && !TPDFBaseParser::IsDelimiter(d[at + 3])) continue;
    size_t p = at;
    while (p > 0 && IsWhite(d[p - 1])) --p;
    const size_t genEnd = p;
    while (p > 0 && IsDigit(d[p - 1])) --p;
    if (p == genEnd || genEnd - p > 5) continue;
    const size_t genStart = p;
    while (p > 0 && IsWhite(d[p - 1])) --p;
    if (p == genStart) continue;
    const size_t numEnd = p;
    while (p > 0 && IsDigit(d[p - 1])) --p;
    if (p == numEnd || numEnd - p > 10) continue;
    if (p > 0 && !IsWhite(d[p - 1]) && !TPDFBaseParser::IsDelimiter(d[p - 1])) continue;
    const int64_t number = std::strtoll(TBytes(FData.substr(p, numEnd - p)).c_str(), nullptr, 10);
    // Ten digits can exceed int32 (9999999999), so such numbers are skipped.
    if (number > std::numeric_limits<int32_t>::max()) continue;
    FHeaderIndex[static_cast<int32_t>(number)] = p;  // the last definition wins
  }
}

// Everything from the chain is dropped. Each header found becomes an in-use entry at its offset.
void TPDFDocumentRepository::Recover() {
  FRecovered = true;
  TPDFCustomRepository::Clear();
  FObjectStreams.clear();
  BuildHeaderIndex();
  FEntries.clear();
  for (const auto& [number, offset] : FHeaderIndex) {
    TXRefEntry e;
    e.Kind = TXRefEntry::InUse;
    e.Offset = static_cast<int64_t>(offset);
    FEntries[number] = e;
  }
  FTrailer = PDictionary();
  // Trailers from the last one back, then the cross-reference streams among the objects.
  for (size_t t = FData.rfind("trailer"); t != TBytes::npos; t = t ? FData.rfind("trailer", t - 1) : TBytes::npos) {
    try {
      TPDFStructureParser p(this, FData, t + 7);
      PBase d = p.ReadObject();
      if (d && d->ObjectType() == otDictionary) MergeTrailer(static_cast<TPDFDictionary*>(d.get()));
    } catch (const EPDFAbortException&) {
    }
    if (t == 0) break;
  }
  std::vector<std::pair<int32_t, TXRefEntry>> streams;
  for (const auto& [number, offset] : FHeaderIndex) {
    // An object whose first 200 bytes show /XRef is tried as a cross-reference stream.
    if (std::string_view(FData).substr(offset, 200).find("/XRef") == std::string_view::npos) continue;
    PDictionary trailer;
    try {
      // Of what such a stream adds, only compressed entries for objects with no header of their
      // own are kept. Its other entries are undone by restoring keep.
      std::map<int32_t, TXRefEntry> keep = FEntries;
      if (ReadXRefStream(static_cast<int64_t>(offset), trailer, false) && trailer) {
        // Its compressed entries are the only way to the objects inside object streams.
        for (const auto& [n, e] : FEntries)
          if (e.Kind == TXRefEntry::Compressed && !FHeaderIndex.count(n)) keep[n] = e;
        MergeTrailer(trailer.get());
      }
      FEntries = keep;
    } catch (const EPDFException&) {
    } catch (const EPDFAbortException&) {
    }
  }
  // Without a /Root, the first dictionary found with /Type /Catalog becomes one, referenced with
  // generation 0.
  if (!FTrailer || !FTrailer->GetDictionary("Root")) {
    for (const auto& [number, offset] : FHeaderIndex) {
      TPDFDictionary* d = GetDictionary(number);
      if (d && d->GetName("Type") == "Catalog") {
        if (!FTrailer) FTrailer = PDictionary(new TPDFReaderDictionary(this));
        FTrailer->AddReference("Root", number, 0);
        break;
      }
    }
  }
}

// Only the number is compared; any generation passes.
bool TPDFDocumentRepository::HeaderAt(size_t offset, int32_t number) {
  if (offset >= FData.size()) return false;
  TPDFStructureParser p(this, FData);
  int32_t n = 0, g = 0;
  return p.TryReadObjectHeader(offset, n, g) && n == number;
}

// The parser views FData, the repository's own input, so streams may point into it. Every object
// except the encryption dictionary is read with decryption.
PBase TPDFDocumentRepository::LoadAt(size_t offset, int32_t number) {
  TPDFStructureParser p(this, FData);
  p.SetDataOutlivesStreams(true);
  if (FEncryption && number != FEncryptNumber) p.SetDecryption(FEncryption);
  int32_t n = 0, g = 0;
  PBase o = p.ReadIndirectObject(offset, n, g);
  // A cross-reference stream is never encrypted.
  if (o->ObjectType() == otStream) {
    auto* s = static_cast<TPDFStream*>(o.get());
    if (s->Dictionary()->GetName("Type") == "XRef") s->SetEncryptionInfo(nullptr);
    // Metadata stays readable when the handler says so.
    if (FEncryption && !FEncryption->GetEncryptMetadata() && s->Dictionary()->GetName("Type") == "Metadata")
      s->SetEncryptionInfo(nullptr);
  }
  // Records the bytes the read covered, from the header to where the parser stopped.
  Touched(offset, p.Position());
  return o;
}

void TPDFDocumentRepository::ReleaseInputPages() {
  FInput.ReleasePages();
  // Resets the span to empty, so the next Touched starts it again.
  FTouchedLow = SIZE_MAX;
  FTouchedHigh = 0;
}

void TPDFDocumentRepository::Touched(size_t from, size_t to) {
  // A read brings in more than it asks for (the system maps whole runs of pages around it), yet
  // never far beyond: once the reads since the last release spread wider than this, the pages go
  // back, which keeps a file of large streams from filling memory while its objects are read.
  FTouchedLow = std::min(FTouchedLow, from);
  // An example: a read of bytes 0 to 100, then one of 3,000,000 to 3,000,050, spreads at least
  // 2,097,152 bytes, so the pages are released.
  FTouchedHigh = std::max(FTouchedHigh, to);
  if (FTouchedHigh - FTouchedLow >= TouchedSpan) ReleaseInputPages();
}

PBase TPDFDocumentRepository::LoadCompressed(const TXRefEntry& entry, int32_t number) {
  auto it = FObjectStreams.find(entry.StreamNumber);
  // A stream is decoded once and stays cached, even when it is missing and its list is empty, so
  // it is not tried again.
  if (it == FObjectStreams.end()) {
    auto os = std::make_unique<TObjectStream>();
    const auto e = FEntries.find(entry.StreamNumber);
    TPDFStream* stream = e != FEntries.end() && e->second.Kind == TXRefEntry::InUse ? GetStream(entry.StreamNumber)
                                                                                     : nullptr;
    if (stream) {
      os->Data = DecodedData(*stream);
      const int64_t n = stream->Dictionary()->GetInteger("N", 0);
      const int64_t first = stream->Dictionary()->GetInteger("First", 0);
      if (n < 0 || first < 0 || static_cast<uint64_t>(first) > os->Data.size()) RaiseFormatError();
      TPDFBaseParser header(os->Data);
      // Its header holds /N pairs of "number offset" relative to /First. The first pair that is
      // not two integers, or that points outside the data, ends the list.
      for (int64_t i = 0; i < n; ++i) {
        PBase num = header.ReadObject(), off = header.ReadObject();
        if (!num || !off || num->ObjectType() != otInteger || off->ObjectType() != otInteger) break;
        const int64_t o = static_cast<TPDFInteger*>(off.get())->Value() + first;
        if (o < 0 || static_cast<uint64_t>(o) >= os->Data.size()) break;
        os->Objects.emplace_back(static_cast<int32_t>(static_cast<TPDFInteger*>(num.get())->Value()),
                                 static_cast<size_t>(o));
      }
    }
    it = FObjectStreams.emplace(entry.StreamNumber, std::move(os)).first;
  }
  // The entry's index is trusted only when it names this number; otherwise the list is searched in
  // order. A number not found gives no object.
  const TObjectStream& os = *it->second;
  size_t at = TBytes::npos;
  if (entry.Index >= 0 && static_cast<size_t>(entry.Index) < os.Objects.size() &&
      os.Objects[entry.Index].first == number)
    at = os.Objects[entry.Index].second;
  for (size_t i = 0; at == TBytes::npos && i < os.Objects.size(); ++i)
    if (os.Objects[i].first == number) at = os.Objects[i].second;
  if (at == TBytes::npos) return {};
  // No decryption is set, so strings are taken as they are stored in the decoded stream. The
  // object gets generation 0.
  TPDFStructureParser p(this, os.Data, at);
  PBase o = p.ReadObject();
  if (o) o->SetNumber(number, 0);
  return o;
}

TPDFBase* TPDFDocumentRepository::FetchObject(int32_t number) {
  if (TPDFBase* cached = TPDFCustomRepository::FetchObject(number)) return cached;
  const auto e = FEntries.find(number);
  // Unknown and free numbers give no object, and nothing is cached.
  if (e == FEntries.end() || e->second.Kind == TXRefEntry::Free) return nullptr;
  // An object that needs itself to be read (a /Length pointing at its own stream) is missing there.
  // So is one at the end of a long chain of such needs (object streams whose lengths sit in the next
  // object stream): real files nest two or three deep, and each level costs call stack.
  if (FLoading.size() >= MaxLoadNesting || !FLoading.insert(number).second) return nullptr;
  PBase object;
  try {
    if (e->second.Kind == TXRefEntry::Compressed) {
      object = LoadCompressed(e->second, number);
    } else {
      size_t offset = TBytes::npos;
      const int64_t written = e->second.Offset;
      // The written offset is tried first, then the offset shifted by the header. Either counts
      // only where the expected number's header stands.
      for (int64_t c : {written, written + static_cast<int64_t>(FHeader)})
        if (offset == TBytes::npos && c >= 0 && HeaderAt(static_cast<size_t>(c), number)) offset = static_cast<size_t>(c);
      if (offset == TBytes::npos) {
        BuildHeaderIndex();
        const auto found = FHeaderIndex.find(number);
        if (found != FHeaderIndex.end()) offset = found->second;
      }
      if (offset != TBytes::npos) object = LoadAt(offset, number);
    }
  } catch (const EPDFAbortException&) {
    object = PBase();
  } catch (...) {
    FLoading.erase(number);
    throw;
  }
  FLoading.erase(number);
  if (!object) return nullptr;
  Add(number, object, false);
  // The object is returned from the cache that Add filled.
  return TPDFCustomRepository::FetchObject(number);
}

TBytes TPDFDocumentRepository::DecryptedData(const TPDFStream& stream) { return stream.DecryptedData(); }

// The data is decrypted before its filters are applied, with the limit passed to the decoder.
TBytes TPDFDocumentRepository::DecodedData(const TPDFStream& stream, size_t limit) {
  return DecodeStreamData(*stream.Dictionary(), stream.DecryptedData(), limit);
}

// Depth-first with one stack frame per node, taking the next kid each turn, so pages come in the
// order of the tree. A node without /Kids, or of /Type /Page, is a leaf, and it is kept unless
// typed /Pages. The seen set keeps a cycle, or a node used twice, from being visited again, so
// such a page appears once.
std::vector<TPDFDictionary*> TPDFDocumentRepository::Pages() {
  std::vector<TPDFDictionary*> pages;
  TPDFDictionary* root = FTrailer ? FTrailer->GetDictionary("Root") : nullptr;
  TPDFDictionary* tree = root ? root->GetDictionary("Pages") : nullptr;
  if (!tree) return pages;
  std::set<TPDFDictionary*> seen;
  // Depth-first with an explicit stack, so a deep or cyclic tree cannot exhaust the call stack.
  std::vector<std::pair<TPDFDictionary*, size_t>> stack{{tree, 0}};
  seen.insert(tree);
  while (!stack.empty()) {
    auto& [node, next] = stack.back();
    TPDFArray* kids = node->GetArray("Kids");
    const std::string type = node->GetName("Type");
    if (!kids || type == "Page") {
      if (type != "Pages") pages.push_back(node);
      stack.pop_back();
      continue;
    }
    if (next >= kids->Count()) {
      stack.pop_back();
      continue;
    }
    TPDFBase* kid = ResolveReference(kids->GetElement(next++));
    TPDFDictionary* d = kid && kid->ObjectType() == otDictionary ? static_cast<TPDFDictionary*>(kid) : nullptr;
    if (d && seen.insert(d).second) stack.emplace_back(d, 0);
  }
  return pages;
}

}  // namespace lockwen::pdf
