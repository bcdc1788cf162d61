/*
 * Gives a fuzz target a temporary folder, a captured standard output and checks on what a worker
 * left behind. The console stream must be captured before ClearConsole or TakeConsole runs, which
 * StartScratchTree does; then each input goes through PlaceInput, RunWorker and a look at the
 * order list or the console text. Failures of setup and of scratch writes end in Fail, which
 * aborts.
 */
#include "fuzz/scratch_tree.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "model/format/order_list_format.h"
#include "model/buffers/path_buffer.h"

namespace {

std::vector<std::string>& BaseFolders() {
  static std::vector<std::string> folders;
  return folders;
}

void RemoveBaseFolders() {
  for (const std::string& folder : BaseFolders()) RemoveTree(folder);
}

std::FILE* g_console = nullptr;

}  // namespace

std::string MakeBaseFolder(const char* tag) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + tag + "-XXXXXX";
  // mkdtemp replaces the X's in place, so `pattern` holds the real path afterwards.
  if (mkdtemp(&pattern[0]) == nullptr) Fail("cannot create the scratch tree", pattern);
  // The empty() call has already built the static list, so at exit this handler runs before the
  // list is destroyed. Testing before the push registers it only once.
  if (BaseFolders().empty()) std::atexit(RemoveBaseFolders);
  BaseFolders().push_back(pattern);
  return pattern;
}

std::string StartScratchTree(const char* tag, const std::vector<std::string>& folders) {
  const std::string base = MakeBaseFolder(tag);
  CaptureConsole(base + "/console.txt");
  for (const std::string& folder : folders) {
    if (mkdir((base + "/" + folder).c_str(), 0777) != 0) Fail("cannot create a scratch folder", folder);
  }
  return base;
}

std::string PlaceInput(const std::string& archive, const std::string& folder, const uint8_t* data,
                       std::size_t size) {
  // An order list left from the last input could make ExtractionFinished true for an archive that
  // failed.
  RemoveTree(folder);
  const std::string input(reinterpret_cast<const char*>(data), size);
  WriteBytes(archive, input);
  ClearConsole();
  return input;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  if (!WriteFileBytes(path, bytes)) Fail("cannot write a scratch file", path);
}

bool RunWorker(bool (*worker)(char*), const std::string& argument) {
  char path[kPathBufferSize];
  if (!PlaceText(path, 0, argument.c_str(), argument.size())) Fail("scratch path too long");
  return worker(path);
}

void CaptureConsole(const std::string& path) {
  g_console = std::freopen(path.c_str(), "w+b", stdout);
  if (g_console == nullptr) Fail("cannot capture standard output", path);
}

void ClearConsole() {
  // Flushing first keeps buffered text from landing in the emptied file. Truncation leaves the
  // offset alone, so without the rewind the next output would follow a run of zero bytes.
  std::fflush(g_console);
  if (ftruncate(fileno(g_console), 0) != 0) Fail("cannot clear the console capture");
  std::rewind(g_console);
}

std::string TakeConsole() {
  std::fflush(g_console);
  std::string text;
  // ClearConsole rewinds to 0, so the offset after the flush is the length of the text. pread does
  // not move it, and later output still appends.
  const off_t end = lseek(fileno(g_console), 0, SEEK_CUR);
  text.resize(static_cast<std::size_t>(end));
  if (end > 0 && pread(fileno(g_console), &text[0], text.size(), 0) != end) {
    Fail("cannot read the console capture");
  }
  return text;
}

bool HasLineStartingWith(const std::string& console, const std::string& prefix) {
  if (console.compare(0, prefix.size(), prefix) == 0) return true;
  return console.find("\n" + prefix) != std::string::npos;
}

void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "FUZZ CHECK FAILED: %s\n%s\n", what, detail.c_str());
  std::abort();
}

bool ExtractionFinished(const std::string& folder) {
  bool exists = false;
  const std::string list = ReadFileBytes(folder + "/" + kOrderListName, &exists);
  const std::string head = std::string(kArchiveFileExtension) + kLineEnd;
  return exists && list.compare(0, head.size(), head) == 0;
}

bool PackingFinished(const std::string& console) {
  const std::string stopped = "    Packing stopped, the archive was left unchanged\n";
  // The size test keeps the subtraction from wrapping; shorter text, even none, counts as
  // finished.
  return console.size() < stopped.size() ||
         console.compare(console.size() - stopped.size(), stopped.size(), stopped) != 0;
}
