// libFuzzer target: the lexer and object parser over arbitrary bytes, every object read back
// through the writer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lockwen/pdf/pdfparser.h"

using namespace lockwen::pdf;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TPDFCustomRepository repository;
  TPDFStructureParser parser(&repository, text);
  try {
    // At most 64 objects are read per input. The position check below ends the loop when a read
    // consumes nothing, which would otherwise repeat on the same bytes.
    for (int i = 0; i < 64 && !parser.IsEOF(); ++i) {
      const size_t before = parser.Position();
      PBase object = parser.ReadObject();
      if (object) {
        TPDFWriter writer;
        object->Write(writer);
        const std::string written = writer.Data();
        // The writer's text is parsed again with no repository. Only EPDFAbortException and
        // EPDFException are caught below, so any other exception escapes to libFuzzer as a
        // finding.
        TPDFStructureParser again(nullptr, written);
        again.ReadObject();
      }
      if (parser.Position() == before) break;
    }
    int32_t n, g;
    parser.TryReadObjectHeader(0, n, g);
  } catch (const EPDFAbortException&) {
  } catch (const EPDFException&) {
  }
  return 0;
}
