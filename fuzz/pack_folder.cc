#include "fuzz/pack_folder.h"

const std::vector<FolderFile>& PackFolderFiles() {
  static const std::vector<FolderFile> files = {
      {"alpha.bin", "Hello"},
      // Starts with the magic, so the extractor names it as a nested archive.
      {"nested.pzk", std::string(" DOR\1\0\0\0\1\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x80\0\0\0", 28) +
                         std::string(100, 'P')},
      {"Unknown00000002.bin", "xyz"},
      {"empty.bin", ""},
      {"a.b.bin", "dotted name"},
      // Longer than the large alignment unit.
      {"large.bin", std::string(3000, '\x5A')},
      {"README", "no extension"},
  };
  return files;
}

const std::string& OldArchiveBytes() {
  static const std::string bytes = " DOR old archive that no failed packing may touch";
  return bytes;
}
