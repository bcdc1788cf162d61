// Files and folders for tests that touch the disk.
#ifndef PZK_TESTS_TEST_FILES_H
#define PZK_TESTS_TEST_FILES_H

#include <map>
#include <string>
#include <vector>

// A fresh empty folder under the system's temporary folder, removed with
// everything in it when the object goes away.
struct ScopedTempDir {
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  std::string path;
};

// A file that a test puts in a folder.
struct FolderFile {
  std::string name;
  std::string bytes;
};

bool WriteFileBytes(const std::string& path, const std::string& bytes);
// The bytes of the regular file at `path` (links followed); `exists` (if
// given) tells whether there is one that could be read.
std::string ReadFileBytes(const std::string& path, bool* exists = nullptr);
bool PathExists(const std::string& path);
// True when `path` is a folder itself, not a link to one.
bool FolderExists(const std::string& path);
// Names in a folder, sorted, without "." and "..".
std::vector<std::string> ListFolder(const std::string& path);
bool MakeDirectory(const std::string& path);
// Removes a file, or a folder with everything in it.
void RemoveTree(const std::string& path);
// Every item of a folder (one level) with the bytes of the regular files;
// other items map to "". `onlyFiles` turns false when the folder holds
// anything but regular files.
std::map<std::string, std::string> SnapshotFolder(const std::string& path, bool* onlyFiles);

// Everything in a folder tree, names and bytes, as one text: two trees
// give the same text only when they hold the same.
std::string SnapshotTree(const std::string& path);

// `text` `times` times over.
std::string Repeat(const std::string& text, int times);

// Everything below a folder as sorted relative paths, each folder followed
// by '/' and then by its contents ("a/", "a/x.bin", "b.bin").
std::vector<std::string> ListTree(const std::string& path);

#endif
