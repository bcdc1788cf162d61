/*
 * Wraps POSIX calls and streams so that tests can make, read, compare and remove files and
 * folders. ListFolder feeds the snapshots, ListTree and RemoveTree, and its sorting keeps their
 * results free of the order in which readdir gives names. The recursive walks look at each item
 * with lstat, so they do not descend into a link to a folder, while ReadFileBytes follows links.
 */
#include "tests/support/test_files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>


ScopedTempDir::ScopedTempDir() {
  // An empty TMPDIR counts as unset.
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/pzk-test-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs the string's own writable buffer.
  char* made = mkdtemp(&pattern[0]);
  // An empty path marks a failed creation, and the destructor then removes nothing.
  path = made ? made : "";
}

ScopedTempDir::~ScopedTempDir() {
  if (!path.empty()) RemoveTree(path);
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string ReadFileBytes(const std::string& path, bool* exists) {
  struct stat info;
  std::ifstream in;
  // The type is checked before opening, because opening a FIFO could block.
  if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) in.open(path, std::ios::binary);
  if (exists) *exists = in.is_open() && static_cast<bool>(in);
  // A missing file and an empty one both give "", and `exists` tells them apart.
  if (!in.is_open()) return "";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A link counts even when its target is gone.
bool PathExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

bool FolderExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::map<std::string, std::string> SnapshotFolder(const std::string& path, bool* onlyFiles) {
  std::map<std::string, std::string> files;
  *onlyFiles = true;
  for (const std::string& name : ListFolder(path)) {
    struct stat info;
    const std::string item = path + "/" + name;
    // A link to a regular file also lands here, as lstat describes the link itself.
    if (lstat(item.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
      *onlyFiles = false;
      files[name] = "";
      continue;
    }
    files[name] = ReadFileBytes(item);
  }
  return files;
}

std::string SnapshotTree(const std::string& path) {
  std::string text;
  for (const std::string& name : ListFolder(path)) {
    const std::string full = path + "/" + name;
    // A folder "d" that holds "a.bin" with the byte "a" gives "d/{a.bin=a;};".
    text += name + (FolderExists(full) ? "/{" + SnapshotTree(full) + "}" : "=" + ReadFileBytes(full)) + ";";
  }
  return text;
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

std::vector<std::string> ListFolder(const std::string& path) {
  std::vector<std::string> names;
  DIR* folder = opendir(path.c_str());
  // A folder that cannot be opened looks the same as an empty one.
  if (!folder) return names;
  while (dirent* item = readdir(folder)) {
    std::string name = item->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(folder);
  std::sort(names.begin(), names.end());
  return names;
}

bool MakeDirectory(const std::string& path) { return mkdir(path.c_str(), 0777) == 0; }

std::vector<std::string> ListTree(const std::string& path) {
  std::vector<std::string> tree;
  for (const std::string& name : ListFolder(path)) {
    struct stat info;
    const std::string full = path + "/" + name;
    if (lstat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      // Sorting is by name within each level: folder "a" comes before file "a.b", although '/'
      // sorts after '.'.
      tree.push_back(name + "/");
      for (const std::string& inner : ListTree(full)) tree.push_back(name + "/" + inner);
    } else {
      tree.push_back(name);
    }
  }
  return tree;
}

void RemoveTree(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return;
  if (S_ISDIR(info.st_mode)) {
    // Listing a folder and unlinking in it need the owner's rights, which a test may have taken
    // away.
    chmod(path.c_str(), 0700);
    for (const std::string& name : ListFolder(path)) RemoveTree(path + "/" + name);
    // rmdir takes only an empty folder, so the contents go first.
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}
