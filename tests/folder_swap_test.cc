// Another process swaps folders under the tools while they run, as an
// attacker would: a folder on the way to a listed file, the folder given
// to the compactor, the folder the extractor writes into. Whatever the
// moment of each swap, every run reads or writes one folder only, and no
// file outside the one it holds.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE 1
#endif
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/run_tool.h"
#include "tests/support/test_files.h"
#include "tests/support/tool_texts.h"

namespace {

// Swaps two names of `folder` with each other, over and over, until the
// object goes away; the count of swaps made goes to `swaps`.
class SwapLoop {
 public:
  SwapLoop(const std::string& folder, const std::string& a, const std::string& b)
      : thread_([this, folder, a, b] {
          const int at = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
          while (!stop_.load()) {
            if (renameat2(at, a.c_str(), at, b.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
          }
          close(at);
        }) {}
  ~SwapLoop() {
    stop_.store(true);
    thread_.join();
  }
  std::atomic<long> swaps{0};

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

std::string Contents(const std::string& archiveBytes, const std::string& part) {
  return archiveBytes.find(part) == std::string::npos ? "" : part;
}

TEST(FolderSwap, ALinkSwappedInOnTheWayToAListedFileNeverLeadsOutside) {
  if (TestsWindowsPrograms()) GTEST_SKIP() << "renameat2 swaps POSIX folders";
  ScopedTempDir dir;
  ASSERT_TRUE(MakeDirectory(dir.path + "/outside"));
  ASSERT_TRUE(WriteFileBytes(dir.path + "/outside/a.bin", "SECRET-OUTSIDE"));
  ASSERT_TRUE(MakeDirectory(dir.path + "/d"));
  ASSERT_TRUE(MakeDirectory(dir.path + "/d/sub"));
  ASSERT_TRUE(WriteFileBytes(dir.path + "/d/sub/a.bin", "inside-bytes"));
  ASSERT_EQ(symlink("../outside", (dir.path + "/d/away").c_str()), 0);
  ASSERT_TRUE(WriteFileBytes(dir.path + "/d/00_OrderList.txt", ExampleList({"sub/a.bin"})));

  int packed = 0, refused = 0, leaked = 0;
  SwapLoop loop(dir.path + "/d", "sub", "away");
  for (int run = 0; run < 150; ++run) {
    unlink((dir.path + "/d.pzk").c_str());
    RunTool(CompactorProgram(), {"d"}, dir.path);
    bool exists = false;
    const std::string archive = ReadFileBytes(dir.path + "/d.pzk", &exists);
    if (!exists) {
      ++refused;
    } else if (!Contents(archive, "SECRET-OUTSIDE").empty()) {
      ++leaked;
    } else {
      EXPECT_EQ(Contents(archive, "inside-bytes"), "inside-bytes") << "run " << run;
      ++packed;
    }
  }
  EXPECT_EQ(leaked, 0) << "archives that hold the file outside the folder";
  std::printf("%d packings during %ld swaps: %d packed the file inside, %d refused, %d took the one outside\n",
              packed + refused + leaked, loop.swaps.load(), packed, refused, leaked);
}

// The folder given is swapped with a link to another folder: each archive
// is made from one of the two only, its order list and its files together.
TEST(FolderSwap, TheFolderGivenIsReadAsOneFolder) {
  if (TestsWindowsPrograms()) GTEST_SKIP() << "renameat2 swaps POSIX folders";
  ScopedTempDir dir;
  for (const char* folder : {"d", "other"}) {
    const std::string path = dir.path + "/" + folder;
    ASSERT_TRUE(MakeDirectory(path));
    // The lists differ in their type, the files in their bytes.
    std::string list = ExampleList({"a.bin"});
    if (std::string(folder) == "other") list.replace(list.rfind("00000000 0 a.bin"), 8, "000000AA");
    ASSERT_TRUE(WriteFileBytes(path + "/00_OrderList.txt", list));
    ASSERT_TRUE(WriteFileBytes(path + "/a.bin", std::string("bytes of ") + folder));
  }
  ASSERT_EQ(symlink("other", (dir.path + "/swap").c_str()), 0);
  const std::string fromD = LayOutArchive({{1, 1, 0, 0}, {{0x00, "a", 0, "bytes of d"}}});
  const std::string fromOther = LayOutArchive({{1, 1, 0, 0}, {{0xAA, "a", 0, "bytes of other"}}});

  int ofD = 0, ofOther = 0, mixed = 0;
  SwapLoop loop(dir.path, "d", "swap");
  for (int run = 0; run < 150; ++run) {
    unlink((dir.path + "/d.pzk").c_str());
    RunTool(CompactorProgram(), {"d"}, dir.path);
    const std::string archive = ReadFileBytes(dir.path + "/d.pzk");
    if (archive == fromD) {
      ++ofD;
    } else if (archive == fromOther) {
      ++ofOther;
    } else if (!archive.empty()) {
      ++mixed;
    }
  }
  EXPECT_EQ(mixed, 0) << "archives made of one folder's list and the other's files";
  std::printf("%d packings during %ld swaps: %d of the folder, %d of the linked one, %d mixed\n", ofD + ofOther + mixed,
              loop.swaps.load(), ofD, ofOther, mixed);
}

// The extractor's folder is swapped with a link to another folder: each
// extraction writes all its files into one of the two.
TEST(FolderSwap, AnExtractionWritesIntoOneFolder) {
  if (TestsWindowsPrograms()) GTEST_SKIP() << "renameat2 swaps POSIX folders";
  ScopedTempDir dir;
  BuiltArchive built{{1, 1, 0, 0}, {}};
  for (int i = 0; i < 300; ++i) built.entries.push_back({1, "e" + std::to_string(i), 0, std::to_string(i)});
  ASSERT_TRUE(WriteFileBytes(dir.path + "/x.pzk", LayOutArchive(built)));
  ASSERT_TRUE(MakeDirectory(dir.path + "/x"));
  ASSERT_TRUE(MakeDirectory(dir.path + "/elsewhere"));
  ASSERT_EQ(symlink("elsewhere", (dir.path + "/swap").c_str()), 0);
  int whole = 0, split = 0;
  for (int run = 0; run < 20; ++run) {
    for (const char* folder : {"x", "swap", "elsewhere"}) {
      const std::string path = dir.path + "/" + folder;
      if (!FolderExists(path)) continue;
      for (const std::string& name : ListFolder(path)) unlink((path + "/" + name).c_str());
    }
    {
      SwapLoop loop(dir.path, "x", "swap");
      RunTool(ExtractorProgram(), {"x.pzk"}, dir.path);
    }
    const std::string inX = FolderExists(dir.path + "/x") ? dir.path + "/x" : dir.path + "/swap";
    const std::size_t here = ListFolder(inX).size();
    const std::size_t there = ListFolder(dir.path + "/elsewhere").size();
    if ((here == 301 && there == 0) || (here == 0 && there == 301)) {
      ++whole;
    } else {
      ADD_FAILURE() << "run " << run << ": " << here << " files in the folder, " << there << " in the other";
      ++split;
    }
  }
  std::printf("20 extractions under swaps: %d wrote one folder, %d split\n", whole, split);
}

// The folder of the archive that pzk rewrites, or that it writes an
// entry's file beside, is swapped with a link to another folder that holds
// an archive of the same name: each run reads and writes in one folder,
// and leaves no temporary file in either.
TEST(FolderSwap, AnEditOrACatReadsAndWritesInOneFolder) {
  if (TestsWindowsPrograms()) GTEST_SKIP() << "renameat2 swaps POSIX folders";
  const std::vector<std::vector<std::string>> edits = {{"put", "g/d.pzk", "a.bin", "new.bin"},
                                                       {"remove", "g/d.pzk", "a.bin"},
                                                       {"cat", "-o", "g/out.bin", "g/d.pzk", "a.bin"}};
  for (const std::vector<std::string>& edit : edits) {
    SCOPED_TRACE(edit[0]);
    int mixed = 0, leftOver = 0;
    for (int run = 0; run < 20; ++run) {
      ScopedTempDir dir;
      for (const char* folder : {"g", "other"}) {
        const std::string mark = std::string(folder) + "-";
        ASSERT_TRUE(MakeDirectory(dir.path + "/" + folder));
        ASSERT_TRUE(WriteFileBytes(dir.path + "/" + folder + "/d.pzk",
                                   LayOutArchive({{1, 1, 0, 0}, {{0, "a", 0, mark + "a"}, {1, "b", 0, mark + "b"}}})));
      }
      ASSERT_TRUE(WriteFileBytes(dir.path + "/new.bin", "new bytes"));
      ASSERT_EQ(symlink("other", (dir.path + "/swap").c_str()), 0);
      {
        SwapLoop loop(dir.path, "g", "swap");
        RunToolForStatus(CompanionProgram(), edit, dir.path);
      }
      const std::string g = FolderExists(dir.path + "/g") ? dir.path + "/g" : dir.path + "/swap";
      const std::string gArchive = ReadFileBytes(g + "/d.pzk");
      const std::string otherArchive = ReadFileBytes(dir.path + "/other/d.pzk");
      if (Contents(gArchive, "g-b").empty() || !Contents(gArchive, "other-").empty() ||
          Contents(otherArchive, "other-b").empty() || !Contents(otherArchive, "g-").empty()) {
        ++mixed;
      }
      for (const std::string& folder : {g, dir.path + "/other"}) {
        bool written = false;
        const std::string entry = ReadFileBytes(folder + "/out.bin", &written);
        if (written && entry != (folder == g ? "g-a" : "other-a")) ++mixed;
        for (const std::string& name : ListFolder(folder)) leftOver += name != "d.pzk" && name != "out.bin";
      }
    }
    EXPECT_EQ(mixed, 0) << "archives or entry files that took the other folder's entries";
    EXPECT_EQ(leftOver, 0) << "files left beside the archives";
  }
}

// The folder above the one that the compactor packs is swapped with a link
// to another such folder: each archive is made beside the folder it is
// made from, and no temporary file is left in either.
TEST(FolderSwap, AnArchiveIsMadeBesideTheFolderItIsMadeFrom) {
  if (TestsWindowsPrograms()) GTEST_SKIP() << "renameat2 swaps POSIX folders";
  int astray = 0, leftOver = 0, packed = 0;
  for (int run = 0; run < 20; ++run) {
    ScopedTempDir dir;
    for (const char* parent : {"p", "other"}) {
      const std::string folder = dir.path + "/" + parent + "/d";
      ASSERT_TRUE(MakeDirectory(dir.path + "/" + parent));
      ASSERT_TRUE(MakeDirectory(folder));
      ASSERT_TRUE(WriteFileBytes(folder + "/00_OrderList.txt", ExampleList({"a.bin"})));
      ASSERT_TRUE(WriteFileBytes(folder + "/a.bin", std::string("bytes of ") + parent));
      ASSERT_TRUE(WriteFileBytes(dir.path + "/" + parent + "/d.pzk", "old"));
    }
    ASSERT_EQ(symlink("other", (dir.path + "/swap").c_str()), 0);
    {
      SwapLoop loop(dir.path, "p", "swap");
      RunTool(CompactorProgram(), {"p/d"}, dir.path);
    }
    const std::string p = FolderExists(dir.path + "/p") ? dir.path + "/p" : dir.path + "/swap";
    if (!Contents(ReadFileBytes(p + "/d.pzk"), "bytes of other").empty() ||
        !Contents(ReadFileBytes(dir.path + "/other/d.pzk"), "bytes of p").empty()) {
      ++astray;
    } else if (ReadFileBytes(p + "/d.pzk") != "old" || ReadFileBytes(dir.path + "/other/d.pzk") != "old") {
      ++packed;
    }
    for (const std::string& parent : {p, dir.path + "/other"}) {
      leftOver += static_cast<int>(ListFolder(parent).size()) - 2;
    }
  }
  EXPECT_EQ(astray, 0) << "archives made beside the other folder";
  EXPECT_EQ(leftOver, 0) << "files left beside the archives";
  std::printf("20 packings under swaps: %d packed beside their folder, %d refused, %d astray\n", packed,
              20 - packed - astray, astray);
}

}  // namespace
