// Writes the fuzzers' seed corpus into <folder>/extract and <folder>/pack:
// archives of both alignment units, nested, unnamed and empty ones, and
// order lists as the extractor writes them for the packing fuzzer's folder
// together with hand-edited variants of them.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "extractor/extract_file.h"
#include "fuzz/pack_folder.h"
#include "fuzz/scratch_tree.h"
#include "model/buffers/path_buffer.h"
#include "tests/support/archive_builder.h"

namespace {

void WriteSeeds(const std::string& folder, const std::vector<std::string>& seeds) {
  mkdir(folder.c_str(), 0777);
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/seed-%03zu", i);
    WriteBytes(folder + name, seeds[i]);
  }
}

// The packing fuzzer's folder as the archive it was extracted from.
BuiltArchive PackFolderArchive(uint32_t alignmentWord) {
  BuiltArchive archive{{0x11, alignmentWord, 0x22, 0x33}, {}};
  uint32_t type = 0x100;
  for (const FolderFile& file : PackFolderFiles()) {
    const std::size_t dot = file.name.rfind('.');
    if (dot == std::string::npos) continue;  // the extractor always adds an extension
    const std::string stored = file.name.substr(0, dot);
    const bool unnamed = stored.compare(0, 7, "Unknown") == 0;
    archive.entries.push_back({type++, unnamed ? "" : stored, unnamed ? 0x80000000u : 0, file.bytes});
  }
  return archive;
}

std::vector<std::string> ExtractionSeeds() {
  std::vector<std::string> seeds;
  for (uint32_t alignmentWord : {1u, 0u}) {
    seeds.push_back(LayOutArchive(WorkedExample(alignmentWord)));
    seeds.push_back(LayOutArchive(BuiltArchive{{0, alignmentWord, 0, 0}, {}}));
    seeds.push_back(LayOutArchive(PackFolderArchive(alignmentWord)));
  }
  const std::string inner = LayOutArchive(WorkedExample(1));
  seeds.push_back(LayOutArchive(BuiltArchive{
      {7, 255, 8, 9},
      {{1, "outer", 0, "data"}, {2, "inner", 0, inner}, {3, "", 0x7FFFFFF0u, inner}}}));
  seeds.push_back(LayOutArchive(BuiltArchive{
      {0, 1, 0, 0},
      {{1, "", 0x80000000u, "a"}, {2, "", 0xFFFFFFF0u, ""}, {3, "", 0x7FFFFFFFu, "bc"}}}));
  seeds.push_back(LayOutArchive(BuiltArchive{
      {0, 1, 0, 0},
      {{1, "same", 0, "first"}, {2, "same", 0, "second"}, {3, "", 0, ""}, {4, "a.b", 0, "dot"}}}));

  // Archives three deep, for check -r: one as the compactor lays them
  // out, one whose inner table runs past its range though not past the
  // file, and one that holds itself.
  const std::string deep = LayOutArchive(BuiltArchive{{0, 1, 0, 0}, {{1, "x", 0, "deepest"}, {2, "./x", 0, "y"}}});
  const std::string middle = LayOutArchive(BuiltArchive{{0, 0, 0, 0}, {{1, "deep", 0, deep}, {2, "z b", 0, "z"}}});
  const std::string three = LayOutArchive(BuiltArchive{{0, 1, 0, 0}, {{1, "inner", 0, middle}, {2, "t", 0, "T"}}});
  seeds.push_back(three);
  std::string outside = three;
  PutWord(outside, 128 + 16, 40);
  seeds.push_back(outside);
  std::string itself = MakeHeader(2, 128);
  AppendRecord(itself, 1, 0, 128, 0);
  AppendRecord(itself, 2, 0, 128, 2);
  itself += std::string("a\0b\0", 4);
  itself.resize(128, '\0');
  seeds.push_back(itself);

  // Hand-made: an empty last entry at the end of the file, a name at the
  // archive size, a negative entry count, and an entry table cut short.
  std::string bytes = MakeHeader(2, 0);
  AppendRecord(bytes, 1, 128, 3, 0);
  AppendRecord(bytes, 2, 132, 0, 5);
  bytes += std::string("n\0\0\0\0", 5);
  bytes.resize(128, 'P');
  bytes += " DOR";
  PutWord(bytes, 24, static_cast<uint32_t>(bytes.size()));
  seeds.push_back(bytes);
  std::string negative = MakeHeader(0x80000001u, 128);
  negative.resize(128, 'P');
  seeds.push_back(negative);
  std::string cut = MakeHeader(3, 60);
  AppendRecord(cut, 1, 0, 4, 0);
  seeds.push_back(cut);
  // Records that share names too long to use, and their tails: one whose
  // NUL comes past the limit, one that runs without it to the end.
  std::string shared = MakeHeader(6, 0);
  for (uint32_t nameWord : {0u, 1031u, 0u, 1100u, 16u, 1031u}) AppendRecord(shared, 1, 0, 0, nameWord);
  shared += std::string(1030, 'n') + '\0' + std::string(1100, 'm');
  PutWord(shared, 24, static_cast<uint32_t>(shared.size()));
  seeds.push_back(shared);
  // Archives that end in the choices of several changes for the put
  // fuzzer (the last byte the first change, one from 0x80 before it how
  // many more): a put, a remove and an add; a remove and adds that come
  // back as one file; two names of one file.
  const std::string worked = LayOutArchive(WorkedExample(1));
  seeds.push_back(worked + std::string("\x03\x05\x81\x01", 4));
  seeds.push_back(LayOutArchive(PackFolderArchive(0)) + std::string("\x0C\x00\x0C\x83\x02", 5));
  seeds.push_back(worked + std::string("\xC1\x80\x01", 3));
  return seeds;
}

// The order list that the extractor writes for `archive`.
std::string ExtractedOrderList(const std::string& archive) {
  const std::string base = MakeBaseFolder("pzk-seed");
  WriteBytes(base + "/d.pzk", archive);
  char path[kPathBufferSize];
  const std::string archivePath = base + "/d.pzk";
  PlaceText(path, 0, archivePath.c_str(), archivePath.size());
  std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
  ExtractFile(path);
  std::fflush(stdout);
  (void)quiet;
  const std::string list = ReadFileBytes(base + "/d/00_OrderList.txt");
  RemoveTree(base);
  return list;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::vector<std::string> PackingSeeds() {
  std::vector<std::string> seeds;
  const std::string list = ExtractedOrderList(LayOutArchive(PackFolderArchive(1)));
  seeds.push_back(list);
  seeds.push_back(ExtractedOrderList(LayOutArchive(PackFolderArchive(0))));
  const std::string head = list.substr(0, list.find("; List"));
  const std::string entries = list.substr(list.find("\r\n", list.find("; List")) + 2);

  seeds.push_back(head);                                     // no entry lines
  seeds.push_back(head + "; List\r\n");                       // comment only
  seeds.push_back(Replace(list, "00000004 00000011 ", "4 11"));
  seeds.push_back(Replace(list, "00000008 00000001 ", "00000008 123456789A "));
  seeds.push_back(Replace(list, "0000000C 00000022 ", "; between\r\n0000000C 00000022 "));
  seeds.push_back(Replace(list, "00000008 00000001 ", "00000008 0000000a "));
  seeds.push_back(Replace(list, "00000014 00000033 ", "0000001C 00000033 "));  // past the header
  seeds.push_back(Replace(list, "00000014 00000033 ", "00000000 00000033 "));  // over the magic
  seeds.push_back(Replace(list, " 0 alpha.bin ", " 00000000 alpha.bin ;note"));
  seeds.push_back(Replace(list, " 0 alpha.bin \r\n", " 0 alpha.bin\r\n"));
  seeds.push_back(list + "\r\n");
  seeds.push_back(list + "00000001 0 README \r\n");
  seeds.push_back(list.substr(0, list.size() - 2));        // last line without its end
  seeds.push_back(list + "00000001 0 missing.bin \r\n");
  seeds.push_back(list + "00000001 0 ../sentinel.txt \r\n");
  seeds.push_back(list + "00000001 7FFFFFF0 ..\\d.pzk \r\n");
  seeds.push_back(Replace(list, ".pzk\r\n", "\r\n"));
  seeds.push_back(Replace(list, ".pzk\r\n", ".pzk more text\r\n"));
  seeds.push_back(Replace(list, ".pzk\r\n", "/alpha.bin\r\n"));
  seeds.push_back(Replace(list, ".pzk\r\n", "/../escaped.pzk\r\n"));
  seeds.push_back(Replace(list, ".pzk\r\n", "ERROR, Extraction failed...\r\n"));
  seeds.push_back(".pzk\r\n; Offset - Value\r\n00000004 ");  // ends inside the header
  seeds.push_back(head + "; List (Type\r\n" + entries);
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seed_corpus <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  mkdir(folder.c_str(), 0777);
  WriteSeeds(folder + "/extract", ExtractionSeeds());
  WriteSeeds(folder + "/pack", PackingSeeds());
  return 0;
}
