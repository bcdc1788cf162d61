// pzk through nested archives, run as a user runs it: list -r, check -r,
// cat and extract of names that reach three archives deep, compared
// exactly with what the commands print and write, and with the files that
// the extractor itself writes; hostile inner archives are refused with one
// line and read nothing outside their range.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/expected_run.h"
#include "tests/support/run_tool.h"
#include "tests/support/test_files.h"

namespace {

BuiltEntry Named(const std::string& name, const std::string& data) { return {0x10, name, 0, data}; }

std::string Deep() { return LayOutArchive({{1, 1, 0, 0}, {Named("x", "deepest"), Named("y", "why")}}); }
std::string Inner() { return LayOutArchive({{1, 1, 0, 0}, {Named("deep", Deep()), Named("z b", "zed")}}); }

// top.pzk: inner.pzk at 128 (640 bytes), which holds deep.pzk at 128 (384
// bytes) and "z b.bin"; then title.bin at 768.
std::string Top() { return LayOutArchive({{1, 1, 0, 0}, {Named("inner", Inner()), Named("title", "Hello")}}); }

// Top() whose inner archive claims 40 records: its table would end at
// 668, past its 640 bytes, though the file goes on to 896.
std::string InnerTableOutsideItsRange() {
  std::string bytes = Top();
  PutWord(bytes, 128 + 16, 40);
  return bytes;
}

// An archive of `length` bytes whose entries each hold the whole archive:
// it holds itself without end. `names` gives each entry's stored name.
std::string HoldsItself(const std::vector<std::string>& names, uint32_t length = 64) {
  std::string bytes = MakeHeader(static_cast<uint32_t>(names.size()), length);
  uint32_t nameWord = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    AppendRecord(bytes, 1, 0, length, nameWord);
    nameWord += static_cast<uint32_t>(names[i].size() + 1);
  }
  for (const std::string& name : names) bytes += name + '\0';
  return WithLength(bytes, length);
}

std::string Repeated(const std::string& step, std::size_t times) {
  std::string path;
  for (std::size_t i = 0; i < times; ++i) path += (i > 0 ? "/" : "") + step;
  return path;
}

bool IsLink(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// An inner archive whose one name runs to the end of its 47 bytes without
// a NUL, in an outer archive whose zero fill puts a NUL right after it: a
// reader that went past the range would take the name for "abc".
std::string NameRunsToTheEndOfItsRange() {
  std::string inner = MakeHeader(1, 47);
  AppendRecord(inner, 1, 44, 0, 0);
  inner += "abc";
  return LayOutArchive({{1, 0, 0, 0}, {Named("inner", inner)}});
}

struct NestedCase {
  const char* what;
  std::string archive;  // written as top.pzk
  std::vector<std::string> arguments;
  Expected expected;
};

void RunNestedCases(const std::vector<NestedCase>& cases, bool outputAsBytes = false) {
  for (const NestedCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    ASSERT_TRUE(WriteFileBytes(dir.path + "/top.pzk", c.archive));
    ExpectRun(c.arguments, dir.path, c.expected, outputAsBytes);
    EXPECT_TRUE(ReadFileBytes(dir.path + "/top.pzk") == c.archive) << "the archive changed";
  }
}

const std::string kTopLines =
    "0 00000010 00000080 640 nested inner.pzk\n"
    "1 00000010 00000300 5 - title.bin\n";

TEST(PzkNested, ListsNestedArchivesWithTheirPaths) {
  const std::string selfTooDeep = Repeated("me.pzk", 33);
  std::string selfRows;
  for (std::size_t depth = 1; depth <= 33; ++depth) {
    selfRows += "0 00000001 00000000 1024 nested " + Repeated("me.pzk", depth) + "\n";
  }
  RunNestedCases({
      {"without -r, as always", Top(), {"list", "top.pzk"}, {kTopLines, 0, ""}},
      {"three archives deep", Top(), {"list", "-r", "top.pzk"},
       {"0 00000010 00000080 640 nested inner.pzk\n"
        "0 00000010 00000080 384 nested inner.pzk/deep.pzk\n"
        "0 00000010 00000080 7 - inner.pzk/deep.pzk/x.bin\n"
        "1 00000010 00000100 3 - inner.pzk/deep.pzk/y.bin\n"
        "1 00000010 00000200 3 - \"inner.pzk/z b.bin\"\n"
        "1 00000010 00000300 5 - title.bin\n",
        0, ""}},
      {"an inner table outside its range", InnerTableOutsideItsRange(), {"list", "-r", "top.pzk"},
       {kTopLines, 1, "pzk: top.pzk: inner.pzk: the entry table runs past the end of the file\n"}},
      {"an inner name that runs to the end of its range", NameRunsToTheEndOfItsRange(), {"list", "-r", "top.pzk"},
       {"0 00000010 00000800 47 nested inner.pzk\n"
        "0 00000001 0000002C 0 - inner.pzk/? ! the name runs past the end of the file\n",
        1, ""}},
      // Room for 64 records: the depth's bound comes first.
      {"an archive that holds itself", HoldsItself({"me"}, 1024), {"list", "-r", "top.pzk"},
       {selfRows, 1, "pzk: top.pzk: " + selfTooDeep + ": more than 32 archives inside one another\n"}},
      // Room for 4 records: a walk that would double at every level stops.
      {"archives that hold themselves twice over", HoldsItself({"a", "b"}), {"list", "-r", "top.pzk"},
       {"0 00000001 00000000 64 nested a.pzk\n"
        "0 00000001 00000000 64 nested a.pzk/a.pzk\n"
        "0 00000001 00000000 64 nested a.pzk/a.pzk/a.pzk\n"
        "1 00000001 00000000 64 nested a.pzk/a.pzk/b.pzk\n"
        "1 00000001 00000000 64 nested a.pzk/b.pzk\n"
        "1 00000001 00000000 64 nested b.pzk\n",
        1,
        "pzk: top.pzk: a.pzk/a.pzk/a.pzk: the nested archives hold more entries than the file has room for\n"
        "pzk: top.pzk: a.pzk/a.pzk/b.pzk: the nested archives hold more entries than the file has room for\n"
        "pzk: top.pzk: a.pzk/b.pzk: the nested archives hold more entries than the file has room for\n"
        "pzk: top.pzk: b.pzk: the nested archives hold more entries than the file has room for\n"}},
  });
}

TEST(PzkNested, ListsNestedArchivesAsJson) {
  const std::string inner = LayOutArchive({{1, 1, 0, 0}, {Named("x", "in")}});
  const std::string two = LayOutArchive({{1, 1, 0, 0}, {Named("inner", inner)}});
  const std::string head = "[\n  {\"archive\": \"top.pzk\", \"archive_bytes\": \"746F702E707A6B\", \"problem\": ";
  const std::string innerName = "\"name\": \"inner.pzk\", \"name_bytes\": \"696E6E65722E707A6B\"";
  RunNestedCases({
      {"a path of names, each as text and bytes", two, {"list", "-r", "--json", "top.pzk"},
       {head + "null, \"entries\": [\n"
        "    {\"index\": 0, \"type\": 16, \"creation_type\": 0, \"offset\": 128, \"size\": 256, \"nested\": true, " +
            innerName + ", \"problem\": null, \"path\": [{" + innerName + "}], \"nested_problem\": null},\n"
        "    {\"index\": 0, \"type\": 16, \"creation_type\": 0, \"offset\": 128, \"size\": 2, \"nested\": false, "
        "\"name\": \"x.bin\", \"name_bytes\": \"782E62696E\", \"problem\": null, \"path\": [{" + innerName +
            "}, {\"name\": \"x.bin\", \"name_bytes\": \"782E62696E\"}], \"nested_problem\": null}\n  ]}\n]\n",
        0, ""}},
      {"a nested archive that cannot be read", InnerTableOutsideItsRange(), {"list", "-r", "--json", "top.pzk"},
       {head + "null, \"entries\": [\n"
        "    {\"index\": 0, \"type\": 16, \"creation_type\": 0, \"offset\": 128, \"size\": 640, \"nested\": true, " +
            innerName + ", \"problem\": null, \"path\": [{" + innerName +
            "}], \"nested_problem\": \"inner.pzk: the entry table runs past the end of the file\"},\n"
        "    {\"index\": 1, \"type\": 16, \"creation_type\": 0, \"offset\": 768, \"size\": 5, \"nested\": false, "
        "\"name\": \"title.bin\", \"name_bytes\": \"7469746C652E62696E\", \"problem\": null, \"path\": [{\"name\": "
        "\"title.bin\", \"name_bytes\": \"7469746C652E62696E\"}], \"nested_problem\": null}\n  ]}\n]\n",
        1, "pzk: top.pzk: inner.pzk: the entry table runs past the end of the file\n"}},
  });
}

TEST(PzkNested, CatsAnEntryOfANestedArchive) {
  // deep.pzk's x.bin, its data cut to run past the end of deep.pzk's 384
  // bytes (deep.pzk lies at 128 + 128 in the file, its first record at 28).
  std::string cut = Top();
  PutWord(cut, 128 + 128 + 28 + 8, 300);
  RunNestedCases(
      {
          {"three archives deep", Top(), {"cat", "top.pzk", "inner.pzk/deep.pzk/x.bin"}, {"deepest", 0, ""}},
          {"with ./ steps and a quoted name", Top(), {"cat", "top.pzk", "\"./inner.pzk/z b.bin\""}, {"zed", 0, ""}},
          {"a nested archive itself", Top(), {"cat", "top.pzk", "inner.pzk/deep.pzk"}, {Deep(), 0, ""}},
          {"a step that no entry has", Top(), {"cat", "top.pzk", "inner.pzk/none.pzk/x.bin"},
           {"", 2, "pzk: top.pzk: inner.pzk/none.pzk/x.bin: no entry has the file name inner.pzk/none.pzk\n"}},
          {"a step that is no archive", Top(), {"cat", "top.pzk", "title.bin/x.bin"},
           {"", 2, "pzk: top.pzk: title.bin/x.bin: title.bin holds no archive\n"}},
          {"a last step that no entry has", Top(), {"cat", "top.pzk", "inner.pzk/deep.pzk/w.bin"},
           {"", 2, "pzk: top.pzk: inner.pzk/deep.pzk/w.bin: no entry has that file name\n"}},
          {"data past the end of their nested archive", cut, {"cat", "top.pzk", "inner.pzk/deep.pzk/x.bin"},
           {"", 1, "pzk: top.pzk: inner.pzk/deep.pzk/x.bin: the entry's data run past the end of the file\n"}},
          {"an inner table outside its range", InnerTableOutsideItsRange(), {"cat", "top.pzk", "inner.pzk/z b.bin"},
           {"", 2, "pzk: top.pzk: inner.pzk/z b.bin: inner.pzk: the entry table runs past the end of the file\n"}},
          {"deeper than the bound", HoldsItself({"me"}), {"cat", "top.pzk", Repeated("me.pzk", 34)},
           {"", 2,
            "pzk: top.pzk: " + Repeated("me.pzk", 34) + ": " + Repeated("me.pzk", 33) +
                ": more than 32 archives inside one another\n"}},
      },
      true);
  ScopedTempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.path + "/top.pzk", Top()));
  ExpectRun({"cat", "-o", "x.out", "top.pzk", "inner.pzk/deep.pzk/y.bin"}, dir.path, {"", 0, ""});
  EXPECT_EQ(ReadFileBytes(dir.path + "/x.out"), "why");
}

TEST(PzkNested, ChecksEveryNestedArchive) {
  // inner.pzk holds two entries of one file: a finding of that level.
  const std::string twice = LayOutArchive({{1, 1, 0, 0}, {Named("x", "one"), Named("./x", "two")}});
  const std::string top = LayOutArchive({{1, 1, 0, 0}, {Named("inner", twice), Named("title", "Hello")}});
  RunNestedCases({
      {"without -r, as always", top, {"check", "top.pzk"}, {"top.pzk: clean\n", 0, ""}},
      {"every level", Top(), {"check", "-r", "top.pzk"},
       {"top.pzk: clean\ntop.pzk: inner.pzk: clean\ntop.pzk: inner.pzk/deep.pzk: clean\n", 0, ""}},
      {"a finding in a nested archive", top, {"check", "-r", "top.pzk"},
       {"top.pzk: clean\n"
        "top.pzk: inner.pzk: entry 1 (./x.bin): same file name as entry 0, whose file it would replace\n"
        "top.pzk: inner.pzk: round trip: entry 0 (x.bin): its data would become those of entry 1, whose file "
        "replaces its own\n"
        "top.pzk: inner.pzk: 1 problem, extracting and packing changes the archive\n",
        1, ""}},
      {"an inner table outside its range", InnerTableOutsideItsRange(), {"check", "-r", "top.pzk"},
       {"top.pzk: clean\ntop.pzk: inner.pzk: the entry table runs past the end of the file\n", 1, ""}},
  });
}

// The files that the extractor writes for title.bin and, extracting
// inner.pzk and deep.pzk in turn, for x.bin.
struct ExtractorFiles {
  std::string title;
  std::string x;
};

ExtractorFiles ExtractByTheExtractor(const std::string& archive) {
  ScopedTempDir dir;
  EXPECT_TRUE(WriteFileBytes(dir.path + "/top.pzk", archive));
  RunTool(ExtractorProgram(), {"top.pzk"}, dir.path);
  RunTool(ExtractorProgram(), {"top/inner.pzk"}, dir.path);
  RunTool(ExtractorProgram(), {"top/inner/deep.pzk"}, dir.path);
  return {ReadFileBytes(dir.path + "/top/title.bin"), ReadFileBytes(dir.path + "/top/inner/deep/x.bin")};
}

TEST(PzkNested, ExtractsTheFilesThatTheExtractorWrites) {
  // Two entries of title.bin: the file keeps the later one's data.
  const std::string archive =
      LayOutArchive({{1, 1, 0, 0}, {Named("title", "old"), Named("inner", Inner()), Named("./title", "Hello")}});
  const ExtractorFiles expected = ExtractByTheExtractor(archive);
  ASSERT_EQ(expected.title, "Hello");
  ASSERT_EQ(expected.x, "deepest");
  ScopedTempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.path + "/top.pzk", archive));
  // Two names of one file write it once.
  ExpectRun({"extract", "top.pzk", "title.bin", "inner.pzk/deep.pzk/x.bin", "\"inner.pzk/z b.bin\"", "./title.bin",
             "-C", "out"},
            dir.path, {"", 0, ""});
  EXPECT_EQ(ListTree(dir.path + "/out"), (std::vector<std::string>{"title.bin", "x.bin", "z b.bin"}));
  EXPECT_EQ(ReadFileBytes(dir.path + "/out/title.bin"), expected.title);
  EXPECT_EQ(ReadFileBytes(dir.path + "/out/x.bin"), expected.x);
  EXPECT_EQ(ReadFileBytes(dir.path + "/out/z b.bin"), "zed");
  // Again into the folder that now holds them: overwritten, as the
  // extractor overwrites its own folder's files; a link at a name is
  // replaced, never written through.
  ASSERT_TRUE(WriteFileBytes(dir.path + "/out/x.bin", "edited"));
  const bool links = !TestsWindowsPrograms();  // made the POSIX way here
  if (links) {
    ASSERT_TRUE(WriteFileBytes(dir.path + "/victim", "keep"));
    ASSERT_EQ(unlink((dir.path + "/out/title.bin").c_str()), 0);
    ASSERT_EQ(symlink("../victim", (dir.path + "/out/title.bin").c_str()), 0);
  }
  ExpectRun({"extract", "top.pzk", "title.bin", "./inner.pzk/deep.pzk/x.bin", "-C", "out"}, dir.path, {"", 0, ""});
  EXPECT_EQ(ReadFileBytes(dir.path + "/out/x.bin"), expected.x);
  EXPECT_EQ(ReadFileBytes(dir.path + "/out/title.bin"), expected.title);
  if (links) {
    EXPECT_EQ(ReadFileBytes(dir.path + "/victim"), "keep");
    EXPECT_FALSE(IsLink(dir.path + "/out/title.bin"));
  }
}

TEST(PzkNested, ExtractRefusesBeforeItWritesAnything) {
  std::string cut = Top();
  PutWord(cut, 128 + 128 + 28 + 8, 300);  // deep.pzk's x.bin past its end
  const struct {
    const char* what;
    std::string archive;
    std::vector<std::string> names;
    Expected expected;
  } cases[] = {
      {"a name that no entry has", Top(), {"title.bin", "none.bin"},
       {"", 2, "pzk: top.pzk: none.bin: no entry has that file name\n"}},
      {"every name that fails, each on its line", Top(), {"nothing.pzk/x.bin", "title.bin/x.bin", "title.bin"},
       {"", 2,
        "pzk: top.pzk: nothing.pzk/x.bin: no entry has the file name nothing.pzk\n"
        "pzk: top.pzk: title.bin/x.bin: title.bin holds no archive\n"}},
      {"data past the end", cut, {"inner.pzk/deep.pzk/x.bin"},
       {"", 1, "pzk: top.pzk: inner.pzk/deep.pzk/x.bin: the entry's data run past the end of the file\n"}},
      {"two nested files of one name", LayOutArchive({{1, 1, 0, 0}, {Named("inner", Inner()), Named("x", "top x")}}),
       {"x.bin", "inner.pzk/deep.pzk/x.bin"},
       {"", 2, "pzk: top.pzk: inner.pzk/deep.pzk/x.bin: the same file in the folder as x.bin, whose data are others\n"}},
      {"an inner table outside its range", InnerTableOutsideItsRange(), {"title.bin", "inner.pzk/z b.bin"},
       {"", 2, "pzk: top.pzk: inner.pzk/z b.bin: inner.pzk: the entry table runs past the end of the file\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    ASSERT_TRUE(WriteFileBytes(dir.path + "/top.pzk", c.archive));
    std::vector<std::string> arguments = {"extract", "top.pzk"};
    arguments.insert(arguments.end(), c.names.begin(), c.names.end());
    arguments.insert(arguments.end(), {"-C", "out"});
    ExpectRun(arguments, dir.path, c.expected);
    EXPECT_FALSE(PathExists(dir.path + "/out"));
  }
  ScopedTempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.path + "/top.pzk", Top()));
  ExpectRun({"extract", "top.pzk", "title.bin"}, dir.path,
            {"", 2, "pzk extract: -C FOLDER is needed: the folder to write the files in\nTry 'pzk extract --help'.\n"});
  ExpectRun({"extract", "top.pzk", "title.bin", "-C", "no/such/folder"}, dir.path,
            {"", 2, "pzk: no/such/folder: could not create the folder\n"});
}

}  // namespace
