// Archives for tests and examples, made byte by byte from a description:
// either in the tools' own layout, or with every field set by hand.
#ifndef PZK_TESTS_ARCHIVE_BUILDER_H
#define PZK_TESTS_ARCHIVE_BUILDER_H

#include <cstdint>
#include <string>
#include <vector>

struct BuiltEntry {
  uint32_t type;
  std::string storedName;   // used when creationType is 0
  uint32_t creationType;    // 0: named entry
  std::string data;
};

struct BuiltArchive {
  uint32_t headerValues[4];  // at offsets 4, 8, 12, 20; [1] is the alignment word
  std::vector<BuiltEntry> entries;
};

// The example of the format's description: header values 1, the alignment
// word, 0, 0; entry "title" of type 0x10 holding "Hello", and an unnamed
// entry of type 0x20 and creation type 0x80000000 holding "xyz".
BuiltArchive WorkedExample(uint32_t alignmentWord = 1);

// An archive in another layout than the tools' own, with header values 0,
// 7, 0, 0: two named entries "alpha" (type 5, "alpha data") and "beta"
// (type 6, "BETA-DATA"), their names out of entry order behind a stray
// word, their data in reverse order with stray bytes between, and an
// archive size beyond the file's end.
std::string OtherLayoutArchive();

// The archive in the layout the compactor writes.
std::string LayOutArchive(const BuiltArchive& archive);

// Writes `bytes` as the file `path`; false when any step fails.
bool WriteArchiveFile(const char* path, const std::string& bytes);

// Raw pieces for hand-made (and hostile) archives.
void PutWord(std::string& bytes, std::size_t offset, uint32_t value);
uint32_t GetWord(const std::string& bytes, std::size_t offset);
// A 28-byte header with the magic and the given words.
std::string MakeHeader(uint32_t entryCount, uint32_t archiveSize, uint32_t alignmentWord = 1);
// Appends a 16-byte entry record.
void AppendRecord(std::string& bytes, uint32_t type, uint32_t dataOffset, uint32_t dataSize,
                  uint32_t nameWord);
// A header of one entry, its record (of type 1), then `tail` as the rest of
// the file.
std::string OneRecord(uint32_t archiveSize, uint32_t dataOffset, uint32_t dataSize, uint32_t nameWord,
                      const std::string& tail);
// One named entry whose stored name `name` and its NUL follow the record,
// and `data` right after them; the archive size ends with the data.
std::string OneNamedRecord(const std::string& name, const std::string& data);
// `bytes` cut, or padded with zeros, to `length`.
std::string WithLength(std::string bytes, std::size_t length);

#endif
