// Bytes to objects. TPDFBaseParser is the lexer over bytes held in memory; TPDFStructureParser adds
// what only a document has: indirect references, streams with their data, dictionaries that resolve
// through the document's repository, and the decryption of strings with the key of their object.
//
// The design is tolerant: malformed tokens give no object rather than an error, and only a few
// situations raise the silent abort (EPDFAbortException) that the front end answers with recovery.
// Hostile input is bounded: nesting deeper than MaxNesting aborts, numbers that do not fit 64 bits
// become reals, and lengths are checked against the data.
#pragma once

#include <string_view>

#include "lockwen/pdf/pdfobjects.h"

namespace lockwen::pdf {

class TPDFBaseParser {
 public:
  static constexpr int MaxNesting = 256;

  explicit TPDFBaseParser(std::string_view data = {}, size_t position = 0) : FData(data), FPosition(position) {}
  virtual ~TPDFBaseParser() = default;

  void SetData(std::string_view data, size_t position) {
    FData = data;
    FPosition = position;
  }
  size_t Position() const { return FPosition; }
  void SetPosition(size_t position) { FPosition = position; }
  bool IsEOF() const { return FPosition >= FData.size(); }
  std::string_view Data() const { return FData; }

  // One object at the current position; none when there is none.
  PBase ReadObject();
  // Skips white space and, when asked, comments; false at the end of the data.
  bool SkipSpaces(bool ignoreComments = true);
  // The bytes of a keyword at the position (letters only), consumed when it matches.
  bool ReadKeyword(std::string_view keyword);

  static bool IsWhiteSpace(unsigned char c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
  static bool IsDelimiter(unsigned char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
           c == '%';
  }
  static bool IsNameCharacter(unsigned char c) {
    return !IsWhiteSpace(c) && c != '%' && c != '(' && c != ')' && c != '/' && c != '[' && c != ']';
  }

 protected:
  virtual PDictionary CreateDictionary() { return New<TPDFDictionary>(); }
  // String bytes as stored in the object (the encrypted parser decrypts them).
  virtual TBytes BytesToText(TBytes data) { return data; }
  virtual PBase ReadNumericObject();
  // "<" that does not start a dictionary; the base knows no hexadecimal strings.
  virtual PBase ReadAngle();
  // After a dictionary: the structure parser reads a stream when "stream" follows.
  virtual PBase AfterDictionary(PDictionary dictionary) { return PBase(dictionary); }

  unsigned char Current() const { return static_cast<unsigned char>(FData[FPosition]); }
  PBase ReadNumber();
  PBase ReadName();
  PBase ReadLiteralString();
  PBase ReadHexString();
  PBase ReadArray();
  PDictionary ReadDictionaryBody();
  void SkipWord();

  std::string_view FData;
  size_t FPosition;
  int FDepth = 0;
  bool FPanose = false;  // the value being read is that of a /Panose key
};

class TPDFStructureParser : public TPDFBaseParser {
 public:
  explicit TPDFStructureParser(TPDFCustomRepository* repository = nullptr, std::string_view data = {},
                               size_t position = 0)
      : TPDFBaseParser(data, position), FRepository(repository) {}

  // Strings of the indirect objects read from now on are decrypted with their object's key; streams
  // keep the decryptor for their data.
  void SetDecryption(IEncryptionInfo* info) { FEncryption = info; }
  // The data outlives every stream read from it: streams point into it instead of copying.
  void SetDataOutlivesStreams(bool value) { FDataOutlivesStreams = value; }

  // "N G obj" at the offset; false instead of any error. The position moves after "obj".
  bool TryReadObjectHeader(size_t offset, int32_t& number, int32_t& generation);
  // The indirect object at the offset: its header, then its one object (with number and
  // generation set). Aborts without a header.
  PBase ReadIndirectObject(size_t offset, int32_t& number, int32_t& generation);

 protected:
  PDictionary CreateDictionary() override;
  TBytes BytesToText(TBytes data) override;
  PBase ReadNumericObject() override;
  PBase ReadAngle() override;
  PBase AfterDictionary(PDictionary dictionary) override;

 private:
  // A non-negative integer that fits the given bound, or false; the position moves past it.
  bool ReadPlainInteger(int64_t bound, int64_t& value);
  int64_t StreamLength(TPDFDictionary& dictionary);

  TPDFCustomRepository* FRepository;
  IEncryptionInfo* FEncryption = nullptr;
  bool FDataOutlivesStreams = false;
  int32_t FNumber = NoNumber;
  int32_t FGeneration = 0;
};

}  // namespace lockwen::pdf
