// pzk diff on a folder of a few thousand entries that the extractor made:
// entries are matched by the file of the folder that they are, so that one edit of the order list or
// of a file gives its own findings and no others, whatever lies after it;
// and on a terminal a long diff shows how far it got.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "tests/support/archive_builder.h"
#include "tests/support/order_list_edits.h"
#include "tests/support/run_tool.h"
#include "tests/support/test_files.h"

namespace {

#define SKIP_FOR_WINDOWS_PROGRAMS()                                         \
  if (TestsWindowsPrograms()) GTEST_SKIP() << "pzk is tested as a POSIX build"

constexpr int kEntries = 3000;
constexpr int kFirstTwin = 1000;   // entries of one file name,
constexpr int kSecondTwin = 2000;  // "twin", holding the same bytes

std::string NameOf(int index) {
  if (index == kFirstTwin || index == kSecondTwin) return "twin";
  char name[16];
  std::snprintf(name, sizeof name, "f%04d", index);
  return name;
}

// Named entries of type 1, each holding a text of its own, of sizes that
// vary with the index; the twins hold the same bytes, so that the file the
// extraction leaves is the data of both.
std::string LargeArchive() {
  BuiltArchive archive{{0, 1, 0, 0}, {}};
  for (int index = 0; index < kEntries; ++index) {
    const std::string name = NameOf(index);
    archive.entries.push_back({1, name, 0, name == "twin" ? "twin" : name + std::string(index % 7, '+')});
  }
  return LayOutArchive(archive);
}

// The list's line of a named entry of type 1.
std::string Line(const std::string& file) { return "00000001 0 " + file + " \r\n"; }

std::string Without(std::string text, const std::string& piece, std::size_t nth = 0) {
  std::size_t at = text.find(piece);
  for (; nth > 0 && at != std::string::npos; --nth) at = text.find(piece, at + 1);
  if (at != std::string::npos) text.erase(at, piece.size());
  return text;
}

std::string Before(std::string text, const std::string& piece, const std::string& inserted) {
  const std::size_t at = text.find(piece);
  if (at != std::string::npos) text.insert(at, inserted);
  return text;
}

// The folder "sample" that the extractor makes of LargeArchive() as
// sample.pzk in `dir`.
void ExtractLarge(const std::string& dir) {
  ASSERT_TRUE(WriteArchiveFile((dir + "/sample.pzk").c_str(), LargeArchive()));
  RunTool(ExtractorProgram(), {"sample.pzk"}, dir);
  ASSERT_TRUE(PathExists(dir + "/sample/00_OrderList.txt"));
}

TEST(PzkDiff, MatchesEntriesByFileSoThatOneEditIsOneFinding) {
  SKIP_FOR_WINDOWS_PROGRAMS();
  const std::string same = "sample: packing would write the same bytes to sample.pzk\n";
  const std::string changes = "sample: packing would change sample.pzk\n";
  const auto unlisted = [](const std::string& file) {
    return "sample: file " + file + ": not listed, packing leaves it out\n";
  };
  const std::string fewer = "sample: entry count 3000 would become 2999\n";
  const struct {
    const char* what;
    std::function<void(const std::string& folder)> edit;
    std::string output;
    int exitCode;
  } cases[] = {
      {"nothing changed", [](const std::string&) {}, same, 0},
      {"the first entry removed",
       [](const std::string& folder) { ASSERT_TRUE(EditList(folder, [](std::string list) { return Without(list, Line("f0000.bin")); })); },
       unlisted("f0000.bin") + fewer + "sample: entry 0 (f0000.bin): no longer listed\n" + changes, 1},
      {"an entry in the middle removed",
       [](const std::string& folder) { ASSERT_TRUE(EditList(folder, [](std::string list) { return Without(list, Line("f1500.bin")); })); },
       unlisted("f1500.bin") + fewer + "sample: entry 1500 (f1500.bin): no longer listed\n" + changes, 1},
      {"the last entry removed",
       [](const std::string& folder) { ASSERT_TRUE(EditList(folder, [](std::string list) { return Without(list, Line("f2999.bin")); })); },
       unlisted("f2999.bin") + fewer + "sample: entry 2999 (f2999.bin): no longer listed\n" + changes, 1},
      {"an entry added",
       [](const std::string& folder) {
         ASSERT_TRUE(WriteFileBytes(folder + "/new.bin", "new"));
         ASSERT_TRUE(EditList(folder, [](std::string list) { return Before(list, Line("f0010.bin"), Line("new.bin")); }));
       },
       "sample: entry count 3000 would become 3001\nsample: entry 10 (new.bin): a new entry\n" + changes, 1},
      {"an entry moved",
       [](const std::string& folder) {
         ASSERT_TRUE(EditList(folder, [](std::string list) {
           return Before(Without(list, Line("f0005.bin")), Line("f0011.bin"), Line("f0005.bin"));
         }));
       },
       "sample: entry 10 (f0005.bin): moved from the archive's entry 5\n" + changes, 1},
      {"a file changed", [](const std::string& folder) { ASSERT_TRUE(WriteFileBytes(folder + "/f0100.bin", "F0100++")); },
       "sample: entry 100 (f0100.bin): the file's bytes changed\n" + changes, 1},
      {"the first entry removed and a later file changed, told by its place in the list",
       [](const std::string& folder) {
         ASSERT_TRUE(EditList(folder, [](std::string list) { return Without(list, Line("f0000.bin")); }));
         ASSERT_TRUE(WriteFileBytes(folder + "/f0100.bin", "F0100"));
       },
       unlisted("f0000.bin") + fewer + "sample: entry 99 (f0100.bin): size 7 would become 5\n" +
           "sample: entry 0 (f0000.bin): no longer listed\n" + changes,
       1},
      // The one listed "twin" stands for the archive's first.
      {"the second of two entries of one name removed",
       [](const std::string& folder) { ASSERT_TRUE(EditList(folder, [](std::string list) { return Without(list, Line("twin.bin"), 1); })); },
       fewer + "sample: entry 2000 (twin.bin): no longer listed\n" + changes, 1},
      {"the first of two entries of one name removed",
       [](const std::string& folder) { ASSERT_TRUE(EditList(folder, [](std::string list) { return Without(list, Line("twin.bin")); })); },
       fewer + "sample: entry 1999 (twin.bin): moved from the archive's entry 1000\n" +
           "sample: entry 2000 (twin.bin): no longer listed\n" + changes,
       1},
      {"a line that names another name of its file, matched by the file",
       [](const std::string& folder) {
         ASSERT_TRUE(EditList(folder, [](std::string list) { return Before(Without(list, Line("f0020.bin")), Line("f0021.bin"), Line("./f0020.bin")); }));
       },
       "sample: entry 20 (./f0020.bin): name f0020.bin would become ./f0020.bin\n" + changes, 1},
      {"a line added by hand that the next extraction writes over an entry's file",
       [](const std::string& folder) {
         ASSERT_TRUE(WriteFileBytes(folder + "/f0007.txt", "new"));
         ASSERT_TRUE(EditList(folder, [](std::string list) { return list + "0000001F 0 f0007.txt \r\n"; }));
       },
       "sample: entry 3000 (f0007.txt): the next extraction would write it as f0007.bin, the file of entry 7\n"
       "sample: entry count 3000 would become 3001\nsample: entry 3000 (f0007.txt): a new entry\n" + changes, 1},
      {"the extension line emptied, which the compactor refuses at the folder's own path",
       [](const std::string& folder) { ASSERT_TRUE(EditList(folder, [](std::string list) { return list.substr(4); })); },
       "sample: sample: packing would stop: no archive can be created there, what stands at that path is no regular "
       "file\nsample: packing would stop, sample stays as it is\n", 1},
      {"a header value changed",
       [](const std::string& folder) {
         ASSERT_TRUE(EditList(folder, [](std::string list) {
           const std::string line = "0000000C 00000000 \r\n";
           return Before(Without(list, line), "00000014 ", "0000000C 0000ABCD \r\n");
         }));
       },
       "sample: header value at 0x0C: 0x00000000 would become 0x0000ABCD\n" + changes, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    ExtractLarge(dir.path);
    c.edit(dir.path + "/sample");
    const ToolRun run = RunToolForStatus(CompanionProgram(), {"diff", "sample"}, dir.path);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.errors, "");
  }
}

TEST(PzkDiff, ShowsItsProgressOnATerminal) {
  SKIP_FOR_WINDOWS_PROGRAMS();
  if (FaultShimPath().empty()) GTEST_SKIP() << "needs the fault shim";
  ScopedTempDir dir;
  ExtractLarge(dir.path);
  // One open among the files' measuring is slow: past the quiet second
  // the line is drawn at the next of its looks, whatever the machine.
  const TerminalRun run =
      RunOnTerminal(CompanionProgram(), {"diff", "sample"}, dir.path,
                    {TerminalStream::kElsewhere, TerminalStream::kTerminal, TerminalStream::kTerminal},
                    FaultShimEnvironment("open:40:stall"));
  EXPECT_EQ(run.exitCode, 0);
  const std::string& shown = run.sent;
  EXPECT_NE(shown.find("\rpzk: measuring sample: 256 of 3000 entries"), std::string::npos) << shown;
  // The line ends showing the last part complete, and stays; the verdict
  // stands alone on the line after it.
  const std::string last = "\rpzk: comparing sample: 3000 of 3000 entries";
  const std::size_t at = shown.rfind(last);
  ASSERT_NE(at, std::string::npos) << shown;
  const std::string rest = shown.substr(at + last.size());
  EXPECT_EQ(rest.substr(rest.find_first_not_of(' ')),
            "\r\nsample: packing would write the same bytes to sample.pzk\r\n")
      << shown;
}

}  // namespace
