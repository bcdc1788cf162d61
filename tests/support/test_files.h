// Files and folders for tests that touch the disk.
#ifndef PZK_TESTS_TEST_FILES_H
#define PZK_TESTS_TEST_FILES_H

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

bool WriteFileBytes(const std::string& path, const std::string& bytes);
// The file's bytes; `exists` (if given) tells whether it could be read.
std::string ReadFileBytes(const std::string& path, bool* exists = nullptr);
bool PathExists(const std::string& path);
// Names in a folder, sorted, without "." and "..".
std::vector<std::string> ListFolder(const std::string& path);
bool MakeDirectory(const std::string& path);
// Removes a file, or a folder with everything in it.
void RemoveTree(const std::string& path);
// Everything below a folder as sorted relative paths, each folder followed
// by '/' and then by its contents ("a/", "a/x.bin", "b.bin").
std::vector<std::string> ListTree(const std::string& path);

#endif
