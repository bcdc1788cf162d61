// pzk put and remove with many changes in one command, held byte for byte
// against the folder way: a real extraction, the files copied over (the
// added ones' lines at the end of the order list, in name order), the
// removed ones' lines deleted, and a real packing.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/order_list_edits.h"
#include "tests/support/run_tool.h"
#include "tests/support/seeded_archive.h"
#include "tests/support/test_files.h"

namespace {

// The archive with every gap between two entries' data filled with other
// bytes than the layout's fill: the old bytes there must not be copied.
std::string WithForeignFill(const BuiltArchive& built) {
  std::string bytes = LayOutArchive(built);
  // The word at byte 16 is the count of entries. The records start at byte 28 and take 16 bytes
  // each, with the data's offset at byte 4 of a record and its size at byte 8. So record 1 starts
  // at 44, its offset is at 48 and its size at 52.
  const uint32_t count = GetWord(bytes, 16);
  // The bound is written as i + 1 < count because the count is unsigned: count - 1 would wrap
  // round for an archive of no entries. The last entry has no next one, so the bytes after its
  // data keep the layout's fill.
  for (uint32_t i = 0; i + 1 < count; ++i) {
    const uint32_t end = GetWord(bytes, 28 + 16 * i + 4) + GetWord(bytes, 28 + 16 * i + 8);
    const uint32_t next = GetWord(bytes, 28 + 16 * (i + 1) + 4);
    // If one entry's data ends at 133 and the next starts at 256, bytes 133 to 255 become '#'.
    // Where the next data follows at once the loop does nothing. Records and data stay as they
    // were, so the same changes suit both forms of the archive.
    for (uint32_t at = end; at < next; ++at) bytes[at] = '#';
  }
  return bytes;
}

// The distinct file names that extraction gives the archive's entries.
std::vector<std::string> EntryFiles(const BuiltArchive& archive) {
  // The set drops a name that several entries share and sorts the rest, so the callers can take
  // files by position. It compares text, not paths: level.bin and ./level.bin would stay two
  // names.
  std::set<std::string> files;
  for (std::size_t i = 0; i < archive.entries.size(); ++i) {
    const BuiltEntry& entry = archive.entries[i];
    // Data shorter than four bytes, even empty data, compares as unequal here and gets .bin.
    const std::string extension = entry.data.compare(0, 4, " DOR") == 0 ? ".pzk" : ".bin";
    if (entry.creationType == 0) {
      files.insert(entry.storedName + extension);
    } else {
      char fallback[32];
      // An entry without a stored name is called by its index in the archive, in capital hex:
      // entry 10 gives Unknown0000000A. Even a 16-digit index fits the buffer, at 7 + 16
      // characters and the closing null.
      std::snprintf(fallback, sizeof fallback, "Unknown%08zX", i);
      files.insert(fallback + extension);
    }
  }
  return {files.begin(), files.end()};
}

// One command's changes: new bytes for entries' files, files added (in
// this order, which is name order for --from), files whose lines go.
struct Mod {
  // FolderWay applies all three lists, whichever are filled, while PzkWay uses those that its form
  // needs. A Mod must therefore fill no list that the form passes over, or the two archives would
  // differ.
  std::vector<FolderFile> puts;
  std::vector<FolderFile> adds;
  std::vector<std::string> removes;
};

// The folder way: extract, copy the files over, edit the list, pack.
std::string FolderWay(const std::string& dir, const std::string& archive, const Mod& mod) {
  // The checks in this function and in PzkWay are EXPECT, not ASSERT: ASSERT returns without a
  // value, which a function that returns a string cannot do.
  EXPECT_TRUE(WriteFileBytes(dir + "/f.pzk", archive));
  RunTool(ExtractorProgram(), {"f.pzk"}, dir);
  const std::string list = dir + "/f/00_OrderList.txt";
  for (const FolderFile& file : mod.puts) EXPECT_TRUE(WriteFileBytes(dir + "/f/" + file.name, file.bytes));
  std::string lines = ReadFileBytes(list);
  // Each added file's line goes into the text in memory, after those added before it, and the list
  // is written once at the end. The order of mod.adds is thus the order of the new entries.
  for (const FolderFile& file : mod.adds) {
    EXPECT_TRUE(WriteFileBytes(dir + "/f/" + file.name, file.bytes));
    // The type must be the one that PzkWay gives after --type.
    lines = WithEntryLineAdded(lines, "1F", file.name);
  }
  lines = WithoutEntryLinesOf(lines, mod.removes);
  EXPECT_TRUE(WriteFileBytes(list, lines));
  // A subfolder copied with the mod's files: packing passes over it.
  EXPECT_TRUE(MakeDirectory(dir + "/f/sub"));
  // It bears the name of a likely entry but holds other bytes, so the comparison would show it if
  // either way took files from a subfolder.
  EXPECT_TRUE(WriteFileBytes(dir + "/f/sub/title.bin", "not packed"));
  RunTool(CompactorProgram(), {"f"}, dir);
  // Packing the folder f writes f.pzk again, in place of the archive that was extracted.
  return ReadFileBytes(dir + "/f.pzk");
}

// A failure's trace shows the form as its number, counted from 0 in this order: form 2 is
// kFromAdding.
enum class Form { kPairs, kFrom, kFromAdding, kRemove };

// pzk's way, on a copy: the files of the mod in mod/ (with a subfolder),
// and the one command of `form`.
std::string PzkWay(const std::string& dir, const std::string& archive, const Mod& mod, Form form, ToolRun* run) {
  EXPECT_TRUE(WriteFileBytes(dir + "/p.pzk", archive));
  EXPECT_TRUE(MakeDirectory(dir + "/mod"));
  EXPECT_TRUE(MakeDirectory(dir + "/mod/sub"));
  EXPECT_TRUE(WriteFileBytes(dir + "/mod/sub/title.bin", "not packed"));
  std::vector<std::string> arguments;
  switch (form) {
    case Form::kPairs:
      arguments = {"put", "p.pzk"};
      for (const FolderFile& file : mod.puts) {
        EXPECT_TRUE(WriteFileBytes(dir + "/mod/" + file.name, file.bytes));
        // The entry's name goes in as pzk list prints it, quoted where that needs it, but the
        // file's path goes in as it is.
        arguments.insert(arguments.end(), {ListedForm(file.name), "mod/" + file.name});
      }
      break;
    case Form::kFrom:
    case Form::kFromAdding:
      // Both forms copy the added files too. For kFrom the caller leaves mod.adds empty, since
      // without --add a file that belongs to no entry makes pzk refuse the whole command.
      for (const FolderFile& file : mod.puts) EXPECT_TRUE(WriteFileBytes(dir + "/mod/" + file.name, file.bytes));
      for (const FolderFile& file : mod.adds) EXPECT_TRUE(WriteFileBytes(dir + "/mod/" + file.name, file.bytes));
      arguments = {"put", "p.pzk", "--from", "mod"};
      if (form == Form::kFromAdding) arguments.insert(arguments.end(), {"--add", "--type", "1F"});
      break;
    case Form::kRemove:
      arguments = {"remove", "p.pzk"};
      // The names are given as text here, all in one command; the mod folder then holds nothing
      // but its subfolder.
      for (const std::string& name : mod.removes) arguments.push_back(ListedForm(name));
      break;
  }
  *run = RunToolForStatus(CompanionProgram(), arguments, dir);
  // The archive is read even when the command failed, so the caller has to look at the exit status
  // before it trusts the bytes.
  return ReadFileBytes(dir + "/p.pzk");
}

TEST(PzkMultiEdit, EachFormWritesWhatTheFolderWayGives) {
  // The seed is fixed, so that the archive number in a failure's trace leads to the same archive
  // when the test is run again.
  std::mt19937 random(20261225);
  std::vector<BuiltArchive> built = {WorkedExample(), WorkedExample(0)};
  for (int i = 0, count = TestsWindowsPrograms() ? 3 : 14; i < count; ++i) built.push_back(MakeSeededArchive(random, {2, 15, 3000}));
  int commands = 0;
  for (std::size_t a = 0; a < built.size(); ++a) {
    const std::vector<std::string> files = EntryFiles(built[a]);
    std::vector<std::string> archives = {LayOutArchive(built[a])};
    // The two worked examples are archives 0 and 1, so the first to get a second form is archive
    // 2, then 5, 8 and so on.
    if (a % 3 == 2) archives.push_back(WithForeignFill(built[a]));
    // The generator is captured by reference, so each call moves it on and gives other bytes. The
    // size runs from 0 to 3999, so an entry can also become empty.
    auto bytes = [&random]() {
      return std::string(random() % 4000, static_cast<char>('A' + random() % 26));
    };
    // Every other file put; two files added, in name order; all files but
    // the first removed.
    Mod mod;
    // Archives of even number start with their first file and those of odd number with their
    // second: of five files, the first put 0, 2 and 4, the others 1 and 3.
    for (std::size_t i = a % 2; i < files.size(); i += 2) mod.puts.push_back({files[i], bytes()});
    // An archive of odd number with a single file would put nothing, which is no command worth
    // comparing, so that file is put after all.
    if (mod.puts.empty()) mod.puts.push_back({files[0], bytes()});
    mod.adds = {{"added.bin", bytes()}, {"new sound.bin", bytes()}};
    mod.removes.assign(files.begin() + 1, files.end());
    // With a single file there is nothing after the first, so that one is removed, and the case
    // covers an archive that loses all its entries.
    if (mod.removes.empty()) mod.removes = files;
    // Each form gets just the lists that its command can carry out, because the folder way would
    // apply the others as well.
    const struct {
      Form form;
      Mod mod;
    } cases[] = {
        {Form::kPairs, {mod.puts, {}, {}}},
        {Form::kFrom, {mod.puts, {}, {}}},
        {Form::kFromAdding, {mod.puts, mod.adds, {}}},
        {Form::kRemove, {{}, {}, mod.removes}},
    };
    for (const std::string& archive : archives) {
      for (const auto& c : cases) {
        SCOPED_TRACE("archive " + std::to_string(a) + (archive == archives[0] ? "" : " with foreign fill") +
                     ", form " + std::to_string(static_cast<int>(c.form)));
        // The two ways work in separate folders, so that the listing of pzk's folder below shows
        // what pzk itself left there.
        ScopedTempDir folderDir, pzkDir;
        ToolRun run;
        const std::string written = PzkWay(pzkDir.path, archive, c.mod, c.form, &run);
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors, "");
        // The strings are compared inside EXPECT_TRUE, so that a failure prints this short text
        // and not two whole binary archives.
        EXPECT_TRUE(written == FolderWay(folderDir.path, archive, c.mod)) << "the archives differ";
        // No temporary file may stay beside the archive.
        EXPECT_EQ(ListFolder(pzkDir.path), (std::vector<std::string>{"mod", "p.pzk"}));
        ++commands;
      }
    }
  }
  // This fails if the loops come to cover too little. Now 16 archives and 5 with foreign fill, by
  // 4 forms, give 84 commands; with the Windows programs it is 5 and 1, so 24.
  EXPECT_GT(commands, TestsWindowsPrograms() ? 15 : 60);
}

// The old archive: title.bin ("Hello", type 10), Unknown00000001.bin
// ("xyz"), level.bin ("lvl") and ./level.bin (one file with level.bin).
std::string SceneArchive() {
  BuiltArchive built = WorkedExample();
  // The worked example has entries 0 and 1, so these two become entries 2 and 3. The expected
  // messages and dry runs below name entries by these numbers.
  built.entries.push_back({0x30, "level", 0, "lvl"});
  // In a folder this is the same path as level.bin, so one file stands for both entries: a put or
  // a remove of level.bin changes 2 and 3 together.
  built.entries.push_back({0x31, "./level", 0, "lvl2"});
  return LayOutArchive(built);
}

TEST(PzkMultiEdit, RefusesWhatTheFolderWayCannotDoAndWritesNothing) {
  // A command is taken as a whole: several cases give a good change first and a bad one after it,
  // and the good one must not be written either. A subfolder counts as no file and is passed over,
  // unless its name is that of an entry's file, which is refused.
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::vector<FolderFile> mod;  // the files of mod/, "sub/" a subfolder
    std::string errors;
  } cases[] = {
      {"one name twice",
       {"put", "a.pzk", "title.bin", "n.bin", "title.bin", "n.bin"},
       {},
       "pzk: a.pzk: title.bin: the same file as title.bin, given before; nothing was written\n"},
      {"two names of one file",
       {"remove", "a.pzk", "level.bin", "./level.bin"},
       {},
       "pzk: a.pzk: ./level.bin: the same file as level.bin, given before; nothing was written\n"},
      {"a name that no entry has, after good ones",
       {"remove", "a.pzk", "title.bin", "gone.bin"},
       {},
       "pzk: a.pzk: gone.bin: no entry has that file name; nothing was written\n"},
      {"a file that cannot be opened",
       {"put", "a.pzk", "title.bin", "n.bin", "level.bin", "missing.bin"},
       {},
       "pzk: missing.bin: could not open the file; nothing was written\n"},
      {"a folder file that is no entry's file",
       {"put", "a.pzk", "--from", "mod"},
       {{"title.bin", "T"}, {"new.bin", "N"}},
       "pzk: a.pzk: new.bin: no entry has that file name (--add --type HEX adds it); nothing was written\n"},
      {"the order list in the folder",
       {"put", "a.pzk", "--from", "mod"},
       {{"00_OrderList.txt", ".pzk\r\n"}},
       "pzk: a.pzk: 00_OrderList.txt: no entry has that file name; nothing was written\n"},
      {"the order list in the folder, to be added",
       {"put", "a.pzk", "--from", "mod", "--add", "--type", "1F"},
       {{"00_OrderList.txt", ".pzk\r\n"}},
       "pzk: a.pzk: 00_OrderList.txt: the name is no file of an extracted folder; nothing was written\n"},
      {"an added file that comes back as an entry's file",
       {"put", "a.pzk", "--from", "mod", "--add", "--type", "1F"},
       {{"title.txt", "T"}},
       "pzk: a.pzk: title.txt: the archive stores the new entry's name without its extension, so extraction would "
       "write it as title.bin, the file of entry 0; nothing was written\n"},
      {"two added files that come back as one",
       {"put", "a.pzk", "--from", "mod", "--add", "--type", "1F"},
       {{"n.dat", "1"}, {"n.txt", "2"}},
       "pzk: a.pzk: n.txt: the archive stores the new entry's name without its extension, so extraction would "
       "write it as n.bin, as it would the added n.dat; nothing was written\n"},
      {"a subfolder named as an entry's file",
       {"put", "a.pzk", "--from", "mod"},
       {{"title.bin", "T"}, {"level.bin/", ""}},
       "pzk: mod/level.bin: a folder cannot replace the file of entry 3; nothing was written\n"},
      {"an empty folder",
       {"put", "a.pzk", "--from", "mod"},
       {},
       "pzk: mod: the folder holds no file to put into a.pzk; nothing was written\n"},
      {"a folder of subfolders alone",
       {"put", "a.pzk", "--from", "mod"},
       {{"sub/", ""}},
       "pzk: mod: the folder holds no file to put into a.pzk; nothing was written\n"},
      {"a folder that is not there",
       {"put", "a.pzk", "--from", "elsewhere"},
       {},
       "pzk: elsewhere: could not read the folder; nothing was written\n"},
      {"an odd count of operands",
       {"put", "a.pzk", "title.bin", "n.bin", "level.bin"},
       {},
       "pzk put: see the usage for the operands\nTry 'pzk put --help'.\n"},
      {"--add without --from",
       {"put", "a.pzk", "title.bin", "n.bin", "--add", "--type", "1F"},
       {},
       "pzk put: --add and --type go with --from; 'pzk add' adds one file\nTry 'pzk put --help'.\n"},
      {"--add without --type",
       {"put", "a.pzk", "--from", "mod", "--add"},
       {},
       "pzk put: --type HEX is needed: copy it from an entry of that kind\nTry 'pzk put --help'.\n"},
      {"--from with a NAME",
       {"put", "a.pzk", "title.bin", "--from", "mod"},
       {},
       "pzk put: --from FOLDER takes the archive alone, and no --hex\nTry 'pzk put --help'.\n"},
  };
  const std::string archive = SceneArchive();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    ASSERT_TRUE(WriteFileBytes(dir.path + "/a.pzk", archive));
    ASSERT_TRUE(WriteFileBytes(dir.path + "/n.bin", "new"));
    // The folder is made even for a case that lists no files, which is how the empty folder comes
    // about.
    ASSERT_TRUE(MakeDirectory(dir.path + "/mod"));
    for (const FolderFile& file : c.mod) {
      // A name that ends in a slash makes a subfolder, and its bytes are not used. The name must
      // not be empty, as back() needs a last character.
      if (file.name.back() == '/') {
        ASSERT_TRUE(MakeDirectory(dir.path + "/mod/" + file.name));
      } else {
        ASSERT_TRUE(WriteFileBytes(dir.path + "/mod/" + file.name, file.bytes));
      }
    }
    // The snapshot is taken after the setup and covers the whole folder, so a changed archive, a
    // leftover temporary file or a touched mod folder would all show.
    const std::string before = SnapshotTree(dir.path);

    const ToolRun run = RunToolForStatus(CompanionProgram(), c.arguments, dir.path);

    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(SnapshotTree(dir.path), before);
  }
}

// A dry run tells each entry that would change, in the new archive's
// order, and writes nothing; the same command without it writes what it
// told.
TEST(PzkMultiEdit, ADryRunTellsWhatWouldChangeAndWritesNothing) {
  // In the first case entry 1 is missing from the output because mod has no file for it, and the
  // added files follow the old entries 0 to 3 in name order, "a b.bin" before new.bin. The second
  // names level.bin first, yet entry 1 is told first: the archive's order counts, not that of the
  // arguments.
  const struct {
    std::vector<std::string> arguments;
    std::string output;
  } cases[] = {
      {{"put", "--dry-run", "a.pzk", "--from", "mod", "--add", "--type", "1F"},
       "entry 0 (title.bin): data from mod/title.bin, 7 bytes\n"
       "entry 2 (level.bin): data from mod/level.bin, 2 bytes\n"
       "entry 3 (./level.bin): data from mod/level.bin, 2 bytes\n"
       "entry 4 (\"a b.bin\"): added as type 0000001F, data from mod/a b.bin, 1 bytes\n"
       "entry 5 (new.bin): added as type 0000001F, data from mod/new.bin, 3 bytes\n"
       "a.pzk: 5 entries would change; nothing was written\n"},
      {{"remove", "--dry-run", "a.pzk", "level.bin", "Unknown00000001.bin"},
       "entry 1 (Unknown00000001.bin): removed\n"
       "entry 2 (level.bin): removed\n"
       "entry 3 (./level.bin): removed\n"
       "a.pzk: 3 entries would change; nothing was written\n"},
      {{"put", "--dry-run", "a.pzk", "Unknown00000001.bin", "mod/new.bin"},
       "entry 1 (Unknown00000001.bin): data from mod/new.bin, 3 bytes\n"
       "a.pzk: 1 entry would change; nothing was written\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    ScopedTempDir dir;
    const std::string archive = SceneArchive();
    ASSERT_TRUE(WriteFileBytes(dir.path + "/a.pzk", archive));
    ASSERT_TRUE(MakeDirectory(dir.path + "/mod"));
    // The sizes of these four files, 7, 2, 3 and 1 bytes, are the ones that the expected output
    // gives.
    ASSERT_TRUE(WriteFileBytes(dir.path + "/mod/title.bin", "Goodbye"));
    ASSERT_TRUE(WriteFileBytes(dir.path + "/mod/level.bin", "L2"));
    ASSERT_TRUE(WriteFileBytes(dir.path + "/mod/new.bin", "new"));
    ASSERT_TRUE(WriteFileBytes(dir.path + "/mod/a b.bin", "+"));
    const std::string before = SnapshotTree(dir.path);

    const ToolRun dry = RunToolForStatus(CompanionProgram(), c.arguments, dir.path);

    EXPECT_EQ(dry.exitCode, 0) << dry.errors;
    EXPECT_EQ(dry.errors, "");
    EXPECT_EQ(dry.output, c.output);
    EXPECT_EQ(SnapshotTree(dir.path), before);
    std::vector<std::string> wet = c.arguments;
    // This drops --dry-run, which has to stay the second argument in each case.
    wet.erase(wet.begin() + 1);
    // The real command runs in the same folder, which the snapshot has just shown to be as it was
    // before the dry run.
    const ToolRun run = RunToolForStatus(CompanionProgram(), wet, dir.path);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    // Here it is enough that the archive changed; its exact bytes are held against the folder way
    // in the first test.
    EXPECT_NE(ReadFileBytes(dir.path + "/a.pzk"), archive);
  }
}

}  // namespace
