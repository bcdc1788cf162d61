// pzk put, add and remove of an entry inside nested archives, against the
// folder way at every level: extract the outer archive, extract the nested
// archive's file in its folder (and so on down), change the deepest folder,
// then pack each folder again from the deepest up. pzk's archive must be
// that one byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/order_list_edits.h"
#include "tests/support/run_tool.h"
#include "tests/support/test_files.h"

namespace {

// Three levels. Each of the two upper levels holds its nested archive's
// file twice (`inner` and `./inner` are one file), the earlier entry with
// other bytes: extraction leaves the last one's data, and packing gives
// both entries the repacked archive. The levels differ in their layouts.
std::string Deepest(const std::string& x) {
  return LayOutArchive({{1, 0, 0, 0}, {{1, "x", 0, x}, {2, "y", 0, "deep y"}, {3, "", 0x80000000u, "unnamed"}}});
}

std::string Middle(const std::string& deeper) {
  return LayOutArchive({{1, 1, 2, 0},
                        {{5, "deeper", 0, Deepest("stale x")},
                         {6, "x", 0, "middle x"},
                         {7, "./deeper", 0, deeper},
                         {8, "", 0x80000001u, "middle unnamed"}}});
}

std::string Outer() {
  return LayOutArchive({{1, 1, 7, 0},
                        {{0x10, "title", 0, "Hello"},
                         {0x20, "inner", 0, Middle(Deepest("old"))},
                         {0x21, "", 0x80000000u, "xyz"},
                         {0x22, "./inner", 0, Middle(Deepest("deep x"))}}});
}

// The file name up to its extension: the folder that its extraction makes.
std::string FolderOf(const std::string& file) { return file.substr(0, file.rfind('.')); }

struct NestedEdit {
  std::string command;             // put, add or remove
  std::string name;                // as pzk takes it
  std::vector<std::string> steps;  // the files that the folder way opens, the changed one last
  std::string type;                // for add
};

// The folder way: extract level by level, change the deepest folder, pack
// level by level; the outer archive that it gives.
std::string FolderWay(const std::string& dir, const NestedEdit& edit, const std::string& bytes) {
  EXPECT_TRUE(WriteFileBytes(dir + "/f.pzk", Outer()));
  RunTool(ExtractorProgram(), {"f.pzk"}, dir);
  std::vector<std::string> folders = {dir + "/f"};
  for (std::size_t step = 0; step + 1 < edit.steps.size(); ++step) {
    RunTool(ExtractorProgram(), {edit.steps[step]}, folders.back());
    folders.push_back(folders.back() + "/" + FolderOf(edit.steps[step]));
  }
  const std::string& folder = folders.back();
  const std::string& file = edit.steps.back();
  const std::string list = folder + "/00_OrderList.txt";
  if (edit.command != "remove") {
    EXPECT_TRUE(WriteFileBytes(folder + "/" + file, bytes));
  }
  if (edit.command == "add") {
    EXPECT_TRUE(WriteFileBytes(list, WithEntryLineAdded(ReadFileBytes(list), edit.type, file)));
  }
  // Every line of the file: the fixture lists its nested files twice.
  if (edit.command == "remove") {
    EXPECT_TRUE(WriteFileBytes(list, WithoutEntryLinesOf(ReadFileBytes(list), {file, "./" + file})));
  }
  for (std::size_t level = folders.size(); level-- > 0;) {
    const std::string& packed = folders[level];
    const std::size_t cut = packed.rfind('/');
    RunTool(CompactorProgram(), {packed.substr(cut + 1)}, packed.substr(0, cut));
  }
  return ReadFileBytes(dir + "/f.pzk");
}

TEST(PzkNestedEdit, EachCommandWritesWhatTheFolderWayGivesAtEveryLevel) {
  const std::vector<std::string> deep = {"inner.pzk", "deeper.pzk"};
  auto below = [&deep](const std::string& file) {
    std::vector<std::string> steps = deep;
    steps.push_back(file);
    return steps;
  };
  const NestedEdit cases[] = {
      {"put", "inner.pzk/deeper.pzk/x.bin", below("x.bin"), ""},
      {"put", "./inner.pzk/./deeper.pzk/x.bin", below("x.bin"), ""},
      {"put", "inner.pzk/deeper.pzk/Unknown00000002.bin", below("Unknown00000002.bin"), ""},
      {"put", "inner.pzk/x.bin", {"inner.pzk", "x.bin"}, ""},
      {"put", "inner.pzk/deeper.pzk", {"inner.pzk", "deeper.pzk"}, ""},
      {"add", "inner.pzk/deeper.pzk/new sound.bin", below("new sound.bin"), "1F"},
      {"add", "inner.pzk/added.bin", {"inner.pzk", "added.bin"}, "00000020"},
      {"remove", "inner.pzk/deeper.pzk/y.bin", below("y.bin"), ""},
      {"remove", "inner.pzk/deeper.pzk/x.bin", below("x.bin"), ""},
      {"remove", "inner.pzk/deeper.pzk", {"inner.pzk", "deeper.pzk"}, ""},
  };
  const std::string bytes = "the new bytes of the changed file";
  for (const NestedEdit& edit : cases) {
    SCOPED_TRACE(edit.command + " " + edit.name);
    ScopedTempDir folderDir, pzkDir;
    ASSERT_TRUE(WriteFileBytes(pzkDir.path + "/p.pzk", Outer()));
    ASSERT_TRUE(WriteFileBytes(pzkDir.path + "/new.bin", bytes));
    std::vector<std::string> arguments = {edit.command, "p.pzk", ListedForm(edit.name)};
    if (edit.command != "remove") arguments.push_back("new.bin");
    if (edit.command == "add") arguments.insert(arguments.end(), {"--type", edit.type});

    const ToolRun run = RunToolForStatus(CompanionProgram(), arguments, pzkDir.path);

    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "");
    const std::string written = ReadFileBytes(pzkDir.path + "/p.pzk");
    EXPECT_FALSE(written == Outer()) << "nothing changed";
    EXPECT_TRUE(written == FolderWay(folderDir.path, edit, bytes)) << "the archives differ";
    EXPECT_EQ(ListFolder(pzkDir.path), (std::vector<std::string>{"new.bin", "p.pzk"}));
  }
}

// Wherever the folder way would stop on the way down or at the change,
// nothing is written and one line names the nested path where it stops.
TEST(PzkNestedEdit, RefusesWhereTheFolderWayStopsAtAnyLevel) {
  // Cut in the middle of its one entry's name.
  const std::string stops = LayOutArchive({{1, 1, 0, 0}, {{0x10, std::string(10, 'n'), 0, ""}}}).substr(0, 54);
  const std::string archive = LayOutArchive({{1, 1, 0, 0},
                                             {{0x10, "title", 0, "Hello"},
                                              {0x20, "inner", 0, Middle(Deepest("deep x"))},
                                              {0x21, "broken", 0, stops},
                                              {0x22, "short", 0, " DOR and no more"},
                                              {0x23, "", 0, Deepest("no name")},
                                              {0x24, "holder", 0, LayOutArchive({{1, 1, 0, 0}, {{1, "cut", 0, stops}}})},
                                              {0x25, "inner.pzk", 0, Deepest("beside")},
                                              {0x26, "00_OrderList.txt", 0, Deepest("beside")},
                                          }});
  const std::string nothing = "; nothing was written\n";
  const struct {
    std::vector<std::string> arguments;
    std::string errors;
  } cases[] = {
      {{"put", "a.pzk", "inner.pzk/deeper.pzk/missing.bin", "new.bin"},
       "pzk: a.pzk: inner.pzk/deeper.pzk/missing.bin: no entry has that file name" + nothing},
      {{"remove", "a.pzk", "inner.pzk/deeper.pzk/x"},
       "pzk: a.pzk: inner.pzk/deeper.pzk/x: no entry has that file name" + nothing},
      {{"add", "a.pzk", "inner.pzk/x.bin", "new.bin", "--type", "1F"},
       "pzk: a.pzk: inner.pzk/x.bin: an entry has that file name already" + nothing},
      {{"add", "a.pzk", "inner.pzk/deeper.pzk/y.txt", "new.bin", "--type", "1F"},
       "pzk: a.pzk: inner.pzk/deeper.pzk/y.txt: the archive stores the new entry's name without its extension, so "
       "extraction would write it as y.bin, the file of entry 1" + nothing},
      {{"put", "a.pzk", "title.bin/x.bin", "new.bin"},
       "pzk: a.pzk: title.bin/x.bin: title.bin holds no archive" + nothing},
      {{"put", "a.pzk", "broken.pzk/nnnnnnnnnn.bin", "new.bin"},
       "pzk: a.pzk: broken.pzk/nnnnnnnnnn.bin: broken.pzk: extraction would stop at entry 0: the name runs past the "
       "end of the file" + nothing},
      {{"put", "a.pzk", "holder.pzk/cut.pzk/nnnnnnnnnn.bin", "new.bin"},
       "pzk: a.pzk: holder.pzk/cut.pzk/nnnnnnnnnn.bin: holder.pzk/cut.pzk: extraction would stop at entry 0: the name "
       "runs past the end of the file" + nothing},
      {{"put", "a.pzk", "short.pzk/x.bin", "new.bin"},
       "pzk: a.pzk: short.pzk/x.bin: short.pzk: the file is shorter than the archive header" + nothing},
      {{"put", "a.pzk", ".pzk/x.bin", "new.bin"},
       "pzk: a.pzk: .pzk/x.bin: .pzk: the name has no extension, so extraction makes no folder of it" + nothing},
      {{"put", "a.pzk", "inner.pzk.pzk/x.bin", "new.bin"},
       "pzk: a.pzk: inner.pzk.pzk/x.bin: inner.pzk.pzk: extraction could not make its folder inner.pzk, where the "
       "file of entry 1 is" + nothing},
      {{"put", "a.pzk", "00_OrderList.txt.pzk/x.bin", "new.bin"},
       "pzk: a.pzk: 00_OrderList.txt.pzk/x.bin: 00_OrderList.txt.pzk: extraction could not make its folder "
       "00_OrderList.txt, where the order list is" + nothing},
      {{"put", "a.pzk", "inner.pzk/x.bin", "missing.bin"}, "pzk: missing.bin: could not open the file" + nothing},
      {{"put", "a.pzk", "inner.pzk", "new.bin", "inner.pzk/x.bin", "new.bin"},
       "pzk: a.pzk: inner.pzk/x.bin: the same file as inner.pzk, given before" + nothing},
      {{"put", "a.pzk", "inner.pzk/x.bin", "new.bin", "./inner.pzk/x.bin", "new.bin"},
       "pzk: a.pzk: ./inner.pzk/x.bin: the same file as inner.pzk/x.bin, given before" + nothing},
      {{"put", "a.pzk", "--from", "mod"},
       "pzk: a.pzk: holder.pzk/cut.pzk/nnnnnnnnnn.bin: holder.pzk/cut.pzk: extraction would stop at entry 0: the name "
       "runs past the end of the file" + nothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[2]);
    ScopedTempDir dir;
    ASSERT_TRUE(WriteFileBytes(dir.path + "/a.pzk", archive));
    ASSERT_TRUE(WriteFileBytes(dir.path + "/new.bin", "new"));
    // A mod whose subfolders lead into the nested archive that does not extract.
    for (const char* folder : {"/mod", "/mod/holder.pzk", "/mod/holder.pzk/cut.pzk"}) {
      ASSERT_TRUE(MakeDirectory(dir.path + folder));
    }
    ASSERT_TRUE(WriteFileBytes(dir.path + "/mod/holder.pzk/cut.pzk/nnnnnnnnnn.bin", "new"));

    const ToolRun run = RunToolForStatus(CompanionProgram(), c.arguments, dir.path);

    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_TRUE(ReadFileBytes(dir.path + "/a.pzk") == archive);
    EXPECT_EQ(ListFolder(dir.path), (std::vector<std::string>{"a.pzk", "mod", "new.bin"}));
  }
}

// One file that the folder way copies in, at the end of its steps; an
// added one gets its line at the end of its folder's order list.
struct CopiedFile {
  std::vector<std::string> steps;
  std::string bytes;
  bool added;
};

// The folder way for many files at once: every nested archive on their
// way extracted once, the files copied in, then every folder packed, the
// deepest first.
std::string FolderWayOfMany(const std::string& dir, const std::vector<CopiedFile>& files) {
  EXPECT_TRUE(WriteFileBytes(dir + "/f.pzk", Outer()));
  RunTool(ExtractorProgram(), {"f.pzk"}, dir);
  std::vector<std::string> folders = {dir + "/f"};
  for (const CopiedFile& file : files) {
    std::string folder = dir + "/f";
    for (std::size_t step = 0; step + 1 < file.steps.size(); ++step) {
      const std::string below = folder + "/" + FolderOf(file.steps[step]);
      if (std::find(folders.begin(), folders.end(), below) == folders.end()) {
        RunTool(ExtractorProgram(), {file.steps[step]}, folder);
        folders.push_back(below);
      }
      folder = below;
    }
    EXPECT_TRUE(WriteFileBytes(folder + "/" + file.steps.back(), file.bytes));
    const std::string list = folder + "/00_OrderList.txt";
    if (file.added) {
      EXPECT_TRUE(WriteFileBytes(list, WithEntryLineAdded(ReadFileBytes(list), "1F", file.steps.back())));
    }
  }
  // A folder's path is longer than that of any folder above it.
  std::sort(folders.begin(), folders.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& packed : folders) {
    const std::size_t cut = packed.rfind('/');
    RunTool(CompactorProgram(), {packed.substr(cut + 1)}, packed.substr(0, cut));
  }
  return ReadFileBytes(dir + "/f.pzk");
}

// Many changes in one command, at every level, from NAMEs or from a
// folder whose subfolders are named as the nested archives' files: each
// archive that changes is packed once, and the result is the folder way's.
TEST(PzkNestedEdit, ManyChangesAtEveryLevelGiveWhatTheFolderWayGives) {
  const std::vector<CopiedFile> mod = {
      {{"title.bin"}, "new title", false},
      {{"inner.pzk", "x.bin"}, "new middle x", false},
      {{"inner.pzk", "deeper.pzk", "Unknown00000002.bin"}, "new unnamed", false},
      {{"inner.pzk", "deeper.pzk", "y.bin"}, "new deep y", false},
  };
  std::vector<CopiedFile> added = mod;
  added.push_back({{"inner.pzk", "deeper.pzk", "z.bin"}, "a new deep file", true});
  added.push_back({{"inner.pzk", "new.bin"}, "a new middle file", true});
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::vector<CopiedFile> files;
  } cases[] = {
      {"NAMEs", {"put", "p.pzk", "inner.pzk/deeper.pzk/y.bin", "in/3", "title.bin", "in/0", "inner.pzk/x.bin", "in/1",
                 "./inner.pzk/deeper.pzk/Unknown00000002.bin", "in/2"}, mod},
      {"a folder", {"put", "p.pzk", "--from", "mod"}, mod},
      {"a folder with added files", {"put", "p.pzk", "--from", "mod", "--add", "--type", "1F"}, added},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir folderDir, pzkDir;
    ASSERT_TRUE(WriteFileBytes(pzkDir.path + "/p.pzk", Outer()));
    ASSERT_TRUE(MakeDirectory(pzkDir.path + "/in"));
    for (std::size_t index = 0; index < c.files.size(); ++index) {
      const CopiedFile& file = c.files[index];
      ASSERT_TRUE(WriteFileBytes(pzkDir.path + "/in/" + std::to_string(index), file.bytes));
      std::string path = pzkDir.path + "/mod";
      for (const std::string& step : file.steps) {
        MakeDirectory(path);  // made already for an earlier file, or now
        path += "/" + step;
      }
      ASSERT_TRUE(WriteFileBytes(path, file.bytes));
    }

    const ToolRun run = RunToolForStatus(CompanionProgram(), c.arguments, pzkDir.path);

    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "");
    EXPECT_TRUE(ReadFileBytes(pzkDir.path + "/p.pzk") == FolderWayOfMany(folderDir.path, c.files))
        << "the archives differ";
  }
}

// A dry run tells every entry that would change, the nested archives'
// own after their file's, and writes nothing.
TEST(PzkNestedEdit, ADryRunTellsEveryLevel) {
  ScopedTempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.path + "/p.pzk", Outer()));
  ASSERT_TRUE(WriteFileBytes(dir.path + "/new.bin", "new"));
  const std::string deeper = Deepest("new");
  const std::vector<std::string> arguments = {"put", "--dry-run", "p.pzk", "inner.pzk/deeper.pzk/x.bin", "new.bin"};

  const ToolRun run = RunToolForStatus(CompanionProgram(), arguments, dir.path);

  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.errors, "");
  const std::string middle = std::to_string(Middle(deeper).size());
  EXPECT_EQ(run.output, "entry 1 (inner.pzk): the nested archive packed anew, " + middle + " bytes\n"
                        "entry 3 (./inner.pzk): the nested archive packed anew, " + middle + " bytes\n"
                        "inner.pzk: entry 0 (deeper.pzk): the nested archive packed anew, " +
                            std::to_string(deeper.size()) + " bytes\n"
                        "inner.pzk: entry 2 (./deeper.pzk): the nested archive packed anew, " +
                            std::to_string(deeper.size()) + " bytes\n"
                        "inner.pzk/deeper.pzk: entry 0 (x.bin): data from new.bin, 3 bytes\n"
                        "p.pzk: 5 entries would change; nothing was written\n");
  EXPECT_TRUE(ReadFileBytes(dir.path + "/p.pzk") == Outer());
  EXPECT_EQ(ListFolder(dir.path), (std::vector<std::string>{"new.bin", "p.pzk"}));
}

}  // namespace
