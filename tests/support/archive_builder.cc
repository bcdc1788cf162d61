/*
 * Lays out .pzk archives as byte strings: a 28-byte header, 16-byte entry records, names, then
 * data. PutWord is the base of both ways to do it: MakeHeader and AppendRecord write the given
 * fields unchecked, while LayOutArchive works out offsets and sizes from a description. Records
 * follow the header directly, so AppendRecord has to run before names or data are added.
 */
#include "tests/support/archive_builder.h"

#include <cstdio>

namespace {

// Rounds up to a multiple of unit: 66 with unit 128 gives 128, and 128 stays 128.
std::size_t Align(std::size_t position, std::size_t unit) {
  return (position + unit - 1) / unit * unit;
}

// The padding text starts afresh in each gap, and nothing is added when bytes already reaches end.
void Fill(std::string& bytes, std::size_t end, uint32_t alignmentWord) {
  static const char kText[] = "PAD128";
  std::size_t start = bytes.size();
  for (std::size_t i = start; i < end; ++i) {
    bytes.push_back(alignmentWord == 0 ? '\0' : kText[(i - start) % 6]);
  }
}

}  // namespace

// Stores the low byte first and grows bytes when the word reaches past its end, which lets
// AppendRecord write at the end.
void PutWord(std::string& bytes, std::size_t offset, uint32_t value) {
  if (bytes.size() < offset + 4) bytes.resize(offset + 4, '\0');
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint32_t GetWord(const std::string& bytes, std::size_t offset) {
  uint32_t value = 0;
  // at() throws when the word runs past the end; the unsigned cast keeps bytes from 0x80 up from
  // sign-extending into the higher bits.
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes.at(offset + i));
  return value;
}

std::string MakeHeader(uint32_t entryCount, uint32_t archiveSize, uint32_t alignmentWord) {
  std::string bytes = " DOR";
  bytes.resize(28, '\0');
  PutWord(bytes, 8, alignmentWord);
  PutWord(bytes, 16, entryCount);
  PutWord(bytes, 24, archiveSize);
  return bytes;
}

void AppendRecord(std::string& bytes, uint32_t type, uint32_t dataOffset, uint32_t dataSize,
                  uint32_t nameWord) {
  // Taken once, because each PutWord below lengthens bytes.
  std::size_t at = bytes.size();
  PutWord(bytes, at, type);
  PutWord(bytes, at + 4, dataOffset);
  PutWord(bytes, at + 8, dataSize);
  PutWord(bytes, at + 12, nameWord);
}

std::string OneRecord(uint32_t archiveSize, uint32_t dataOffset, uint32_t dataSize, uint32_t nameWord,
                      const std::string& tail) {
  std::string bytes = MakeHeader(1, archiveSize);
  AppendRecord(bytes, 1, dataOffset, dataSize, nameWord);
  return bytes + tail;
}

std::string OneNamedRecord(const std::string& name, const std::string& data) {
  const uint32_t dataOffset = static_cast<uint32_t>(28 + 16 + name.size() + 1);
  return OneRecord(dataOffset + static_cast<uint32_t>(data.size()), dataOffset, static_cast<uint32_t>(data.size()), 0,
                   name + std::string(1, '\0') + data);
}

std::string WithLength(std::string bytes, std::size_t length) {
  bytes.resize(length, '\0');
  return bytes;
}

std::string LayOutArchive(const BuiltArchive& archive) {
  const uint32_t alignmentWord = archive.headerValues[1];
  const std::size_t unit = alignmentWord == 0 ? 2048 : 128;
  const std::size_t count = archive.entries.size();
  const std::size_t tableEnd = 28 + 16 * count;
  std::string names;
  std::vector<uint32_t> nameWords;
  for (const BuiltEntry& entry : archive.entries) {
    if (entry.creationType == 0) {
      // A name's word is its offset from the start of the names, not of the archive.
      nameWords.push_back(static_cast<uint32_t>(names.size()));
      names += entry.storedName;
      names.push_back('\0');
    } else {
      nameWords.push_back(entry.creationType);
    }
  }
  std::string bytes(tableEnd, '\0');
  bytes += names;
  std::vector<std::size_t> offsets;
  for (const BuiltEntry& entry : archive.entries) {
    // For WorkedExample(1) the table ends at 60 and the names at 66, so Hello goes to 128, xyz to
    // 256, and the final Fill ends the archive at 384.
    Fill(bytes, Align(bytes.size(), unit), alignmentWord);
    offsets.push_back(bytes.size());
    bytes += entry.data;
  }
  Fill(bytes, Align(bytes.size(), unit), alignmentWord);
  bytes.replace(0, 4, " DOR");
  const std::size_t headerOffsets[4] = {4, 8, 12, 20};
  for (int i = 0; i < 4; ++i) PutWord(bytes, headerOffsets[i], archive.headerValues[i]);
  PutWord(bytes, 16, static_cast<uint32_t>(count));
  PutWord(bytes, 24, static_cast<uint32_t>(bytes.size()));
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t record = 28 + 16 * i;
    PutWord(bytes, record, archive.entries[i].type);
    PutWord(bytes, record + 4, static_cast<uint32_t>(offsets[i]));
    PutWord(bytes, record + 8, static_cast<uint32_t>(archive.entries[i].data.size()));
    PutWord(bytes, record + 12, nameWords[i]);
  }
  return bytes;
}

bool WriteArchiveFile(const char* path, const std::string& bytes) {
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) return false;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // fclose comes first so that the stream is closed after a short write too; it also reports
  // buffered bytes that could not be written.
  return std::fclose(out) == 0 && written;
}

BuiltArchive WorkedExample(uint32_t alignmentWord) {
  return BuiltArchive{{1, alignmentWord, 0, 0},
                      {{0x10, "title", 0, "Hello"}, {0x20, "", 0x80000000u, "xyz"}}};
}

std::string OtherLayoutArchive() {
  std::string bytes = MakeHeader(2, 1000, 7);
  AppendRecord(bytes, 5, 150, 10, 9);
  AppendRecord(bytes, 6, 100, 9, 4);
  // The length is explicit because the literal holds NULs; beta starts at 4 and alpha at 9,
  // matching the name words above.
  bytes += std::string("zzzzbeta\0alpha\0", 15);
  bytes.resize(100, '?');
  bytes += "BETA-DATA";
  bytes.resize(150, '?');
  return bytes + "alpha data??";
}
