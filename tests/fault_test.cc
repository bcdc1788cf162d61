// The machine failing under the tools: a full disk, a packing killed
// half-way, files and folders that cannot be read or written, a target
// that is a folder. Mounting needs root; those cases skip without it. Cases
// about permissions run the tools as nobody when the caller is root, whom
// permissions do not stop.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/run_tool.h"
#include "tests/support/test_files.h"
#include "tests/support/tool_texts.h"


namespace {

using namespace std::string_literals;

// A tmpfs mounted for the life of the object; `error` is empty when it is.
struct ScopedMount {
  ScopedMount(const std::string& at, const std::string& options, bool wanted = true) : path(at) {
    if (!wanted) {
      error = "not wanted";
    } else if (geteuid() != 0) {
      error = "needs root to mount a file system";
    } else if (mkdir(at.c_str(), 0777) != 0 && !IsFolderPath(at)) {
      error = "cannot create the mount point";
    } else if (mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      error = "cannot mount a tmpfs here";
    } else {
      mounted = true;
    }
  }
  ~ScopedMount() {
    if (mounted) umount2(path.c_str(), MNT_DETACH);
  }
  ScopedMount(const ScopedMount&) = delete;
  ScopedMount& operator=(const ScopedMount&) = delete;
  bool MakeReadOnly() {
    return mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
  static bool IsFolderPath(const std::string& at) {
    struct stat info;
    return stat(at.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  }
  std::string path;
  std::string error;
  bool mounted = false;
};

// Empty when the tools can be run without root's power to read and write
// anything: as the caller when that is not root, else as nobody.
std::string CheckUnprivilegedRun() {
  if (geteuid() != 0) return "";
  ScopedTempDir dir;
  if (RunTool("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "true"}, dir.path)
          .exitCode != 0) {
    return "setpriv cannot run a program as nobody";
  }
  return "";
}

// Runs `program` as nobody when `unprivileged` is set and the caller is
// root, else as the caller.
ToolRun RunAs(bool unprivileged, const std::string& program, const std::string& argument,
              const std::string& workingFolder) {
  if (!unprivileged || geteuid() != 0) return RunTool(program, {argument}, workingFolder);
  return RunTool("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", program, argument},
                 workingFolder);
}

// --- A full disk --------------------------------------------------------

// Entries e0, e1, ... with the given sizes, each of its own letter.
BuiltArchive SizedEntries(const std::vector<std::size_t>& sizes) {
  BuiltArchive built{{1, 1, 0, 0}, {}};
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    built.entries.push_back({static_cast<uint32_t>(i), "e" + std::to_string(i), 0,
                             std::string(sizes[i], static_cast<char>('A' + i))});
  }
  return built;
}

// A tmpfs counts whole pages: the small disk holds 75 of them.
std::size_t Page() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }
std::string SmallDiskSize() { return "size=" + std::to_string(75 * Page()); }

const std::string kFiveEntries =
    EchoLine("x.pzk") + kExtracting + "    > e0.bin\n    > e1.bin\n    > e2.bin\n    > e3.bin\n    > e4.bin\n";

std::string NoRoom(std::size_t needed, std::size_t free) {
  return "    Error: The entries need " + std::to_string(needed) + " bytes, but the disk has only " +
         std::to_string(free) + " bytes free\n";
}

// Nothing is begun that the disk cannot take: neither an archive larger
// than the room, nor a small one whose records all share one block.
TEST(FullDisk, ExtractionThatCannotFitCreatesNothing) {
  ScopedTempDir dir;
  const std::size_t e = 16 * Page();
  const std::string large = LayOutArchive(SizedEntries({e, e, e, e, e, e}));
  // 64 records over the same 64 KiB: a 66 KiB archive that asks for 4 MiB.
  std::string shared = MakeHeader(64, 0);
  const uint32_t dataOffset = 28 + 64 * 16;
  for (int i = 0; i < 64; ++i) AppendRecord(shared, 0, dataOffset, 65536, 0x80000000u + i);
  shared += std::string(65536, 's');
  PutWord(shared, 24, static_cast<uint32_t>(shared.size()));
  const struct {
    const char* what;
    const std::string& archive;
    std::size_t needed;
  } cases[] = {
      {"six entries of 16 pages", large, 6 * e},
      {"records that share their data", shared, 64 * 65536},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteFileBytes(dir.path + "/x.pzk", c.archive));
    ScopedMount disk(dir.path + "/x", SmallDiskSize());
    if (!disk.mounted) GTEST_SKIP() << disk.error;

    ToolRun run = RunTool(ExtractorProgram(), {"x.pzk"}, dir.path);

    EXPECT_EQ(run.output, ExpectedConsole(kExtractorBanner,
                                          {EchoLine("x.pzk") + NoRoom(c.needed, 75 * Page())}));
    EXPECT_TRUE(ListFolder(dir.path + "/x").empty());
    EXPECT_EQ(ReadFileBytes(dir.path + "/x.pzk"), c.archive);
  }
}

TEST(FullDisk, AnOrderListThatDoesNotFitIsReported) {
  ScopedTempDir dir;
  // The entries take all 75 pages; the order list, written last, finds no
  // room.
  const std::size_t e = 16 * Page();
  const BuiltArchive built = SizedEntries({e, e, e, e, 11 * Page()});
  const std::string archive = LayOutArchive(built);
  ASSERT_TRUE(WriteFileBytes(dir.path + "/x.pzk", archive));
  ScopedMount disk(dir.path + "/x", SmallDiskSize());
  if (!disk.mounted) GTEST_SKIP() << disk.error;

  ToolRun run = RunTool(ExtractorProgram(), {"x.pzk"}, dir.path);

  EXPECT_EQ(run.output,
            ExpectedConsole(kExtractorBanner, {kFiveEntries + kListNotWritten}));
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(ReadFileBytes(dir.path + "/x/e" + std::to_string(i) + ".bin"), built.entries[i].data);
  }
  EXPECT_EQ(ReadFileBytes(dir.path + "/x.pzk"), archive);
}

// A list whose close fails may have lost its writes, and the marker put
// back over its first bytes too when its own close fails: then no list is
// left that a packing could take for a complete one.
TEST(FailedClose, AListThatCannotBeMarkedUnfinishedIsRemoved) {
  if (FaultShimPath().empty()) GTEST_SKIP() << "the fault shim cannot be loaded into these tools";
  ScopedTempDir dir;
  const BuiltArchive built = SizedEntries({16, 16, 16, 16, 16});
  ASSERT_TRUE(WriteFileBytes(dir.path + "/x.pzk", LayOutArchive(built)));
  ScopedTempDir reports;
  RunToolWithFault(ExtractorProgram(), {"x.pzk"}, dir.path, "", reports.path + "/counts");
  const long closes = ReadFaultCounts(reports.path + "/counts")["close"];
  const std::string listLost = ExpectedConsole(kExtractorBanner, {kFiveEntries + kListNotWritten});
  int met = 0;
  for (long n = 1; n <= closes; ++n) {
    RemoveTree(dir.path + "/x");
    const std::string fault = "close:" + std::to_string(n) + ":EIO:always";
    if (RunToolWithFault(ExtractorProgram(), {"x.pzk"}, dir.path, fault).output != listLost) continue;
    ++met;
    EXPECT_FALSE(PathExists(dir.path + "/x/00_OrderList.txt")) << fault;
  }
  EXPECT_GT(met, 0) << "no close failed the list alone among " << closes;
}

TEST(FullDisk, PackingThatDoesNotFitKeepsTheOldArchive) {
  ScopedTempDir dir;
  ScopedMount disk(dir.path + "/m", SmallDiskSize());
  if (!disk.mounted) GTEST_SKIP() << disk.error;
  const std::string& root = disk.path;
  const std::string old = LayOutArchive(BuiltArchive{{1, 1, 0, 0}, {{0, "f1", 0, std::string(10000, 'o')}}});
  ASSERT_TRUE(WriteFileBytes(root + "/d.pzk", old));
  ASSERT_TRUE(MakeDirectory(root + "/d"));
  // Two files of 30 pages beside the old archive: the new archive, as
  // large as both, cannot be written in the room that is left.
  ASSERT_TRUE(WriteFileBytes(root + "/d/f1.bin", std::string(30 * Page() - 100, 'a')));
  ASSERT_TRUE(WriteFileBytes(root + "/d/f2.bin", std::string(30 * Page() - 100, 'b')));
  ASSERT_TRUE(WriteFileBytes(root + "/d/00_OrderList.txt", ExampleList({"f1.bin", "f2.bin"})));

  ToolRun run = RunTool(CompactorProgram(), {"d"}, root);

  EXPECT_EQ(run.output,
            ExpectedConsole(kCompactorBanner,
                            {PackedBlock("d", {"f1.bin", "f2.bin"}) + kArchiveNotWritten + kLeftUnchanged}));
  EXPECT_EQ(ReadFileBytes(root + "/d.pzk"), old);
  EXPECT_EQ(ListFolder(root), (std::vector<std::string>{"d", "d.pzk"}));
}

// --- A packing killed at random moments ---------------------------------

// The file's bytes when it has `size` bytes; empty otherwise. Spares reading
// a large archive that cannot match.
std::string ReadIfSized(const std::string& path, std::size_t size) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || static_cast<std::size_t>(info.st_size) != size) return "";
  std::string bytes(size, '\0');
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return "";
  const std::size_t got = std::fread(&bytes[0], 1, size, file);
  std::fclose(file);
  return got == size ? bytes : "";
}

TEST(InterruptedPacking, TheTargetIsAlwaysTheOldOrTheCompleteNewArchive) {
  ScopedTempDir dir;
  // 64 MiB in 16 files, packed over a small old archive of the same name.
  BuiltArchive built{{1, 1, 0, 0}, {}};
  std::vector<std::string> names;
  std::mt19937 random(20261222);
  ASSERT_TRUE(MakeDirectory(dir.path + "/d"));
  for (int i = 0; i < 16; ++i) {
    std::string data(4 << 20, '\0');
    for (char& byte : data) byte = static_cast<char>(random());
    names.push_back("part" + std::to_string(i) + ".bin");
    ASSERT_TRUE(WriteFileBytes(dir.path + "/d/" + names.back(), data));
    built.entries.push_back({static_cast<uint32_t>(i), "part" + std::to_string(i), 0, std::move(data)});
  }
  ASSERT_TRUE(WriteFileBytes(dir.path + "/d/00_OrderList.txt", ExampleList(names)));
  const std::string fresh = LayOutArchive(built);
  built.entries.clear();
  const std::string old = LayOutArchive(BuiltArchive{{1, 1, 0, 0}, {{0, "part0", 0, "old"}}});
  const std::string target = dir.path + "/d.pzk";

  // One run to the end gives the new archive and the time a packing takes.
  ASSERT_TRUE(WriteFileBytes(target, old));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(RunTool(CompactorProgram(), {"d"}, dir.path).exitCode, 0);
  const auto full = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  ASSERT_TRUE(ReadIfSized(target, fresh.size()) == fresh) << "an uninterrupted packing gives the new archive";

  const int kRuns = 40;
  int keptOld = 0, becameNew = 0, leftovers = 0;
  std::uniform_int_distribution<long> moment(0, full.count() * 6 / 5);
  for (int run = 0; run < kRuns; ++run) {
    ASSERT_TRUE(WriteFileBytes(target, old));
    const pid_t child = StartToolQuietly(CompactorProgram(), "d", dir.path);
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);

    if (ReadIfSized(target, old.size()) == old) {
      ++keptOld;
    } else if (ReadIfSized(target, fresh.size()) == fresh) {
      ++becameNew;
    } else {
      ADD_FAILURE() << "run " << run << ": the target is neither the old nor the new archive";
    }
    // A kill before the rename may leave the temporary file; it is never
    // the target, and it is cleared for the next run.
    for (const std::string& name : ListFolder(dir.path)) {
      if (name != "d" && name != "d.pzk") {
        ++leftovers;
        unlink((dir.path + "/" + name).c_str());
      }
    }
  }
  EXPECT_EQ(keptOld + becameNew, kRuns);
  std::printf("%d killed packings: %d kept the old archive, %d the new one; %d left a temporary file\n",
              kRuns, keptOld, becameNew, leftovers);
  RecordProperty("kept_old", keptOld);
  RecordProperty("became_new", becameNew);
  RecordProperty("temporary_files_left", leftovers);
}

// --- Files and folders that cannot be used ------------------------------

enum class Needs { kNothing, kMount, kUnprivileged };

struct PackingFault {
  const char* name;
  Needs needs;
  // Spoils the prepared scene in folder `m`: d/ with f1.bin, f2.bin and its
  // order list, beside the old archive d.pzk.
  void (*spoil)(const std::string& m);
  const char* console;  // the folder's block after the echo line
};

const std::string kFirst = "first file";
const std::string kSecond = "second file";

const std::string kUnopenedFile =
    kPackingFiles + "    > d/f1.bin\n    > d/f2.bin\n"s + kListedFileNotOpened + kLeftUnchanged;
const std::string kNotWritable = kArchiveNotCreated + std::string(kLeftUnchanged);

const PackingFault kPackingFaults[] = {
    {"UnreadableEntryFile", Needs::kUnprivileged,
     [](const std::string& m) { chmod((m + "/d/f2.bin").c_str(), 0); }, kUnopenedFile.c_str()},
    {"EntryFileIsAFolder", Needs::kNothing,
     [](const std::string& m) {
       unlink((m + "/d/f2.bin").c_str());
       mkdir((m + "/d/f2.bin").c_str(), 0777);
     },
     kUnopenedFile.c_str()},
    {"ReadOnlyFileSystem", Needs::kMount, [](const std::string&) {}, kNotWritable.c_str()},
    {"ArchiveNotWritable", Needs::kUnprivileged,
     [](const std::string& m) { chmod((m + "/d.pzk").c_str(), 0444); }, kNotWritable.c_str()},
    {"TargetIsAFolder", Needs::kNothing,
     [](const std::string& m) {
       unlink((m + "/d.pzk").c_str());
       mkdir((m + "/d.pzk").c_str(), 0777);
     },
     kArchiveNotCreated},
};

// Readies the folder `m` of a fault case: the mounted disk when the case
// needs one, else a plain folder, open to every user. Returns why the case
// cannot run here, or "".
std::string PrepareCaseFolder(const std::string& m, Needs needs, const ScopedMount& disk) {
  if (needs == Needs::kMount && !disk.mounted) return disk.error;
  if (needs == Needs::kUnprivileged) {
    const std::string why = CheckUnprivilegedRun();
    if (!why.empty()) return why;
  }
  if (!disk.mounted) {
    EXPECT_TRUE(MakeDirectory(m)) << m;
  }
  chmod(m.c_str(), 0777);
  return "";
}

// d/ with f1.bin and f2.bin and its order list, beside the old archive d.pzk,
// all open to every user.
void WritePackingScene(const std::string& m, const std::string& old) {
  ASSERT_TRUE(WriteFileBytes(m + "/d.pzk", old));
  ASSERT_TRUE(MakeDirectory(m + "/d"));
  ASSERT_TRUE(WriteFileBytes(m + "/d/f1.bin", kFirst));
  ASSERT_TRUE(WriteFileBytes(m + "/d/f2.bin", kSecond));
  ASSERT_TRUE(WriteFileBytes(m + "/d/00_OrderList.txt", ExampleList({"f1.bin", "f2.bin"})));
  chmod(m.c_str(), 0777);
  chmod((m + "/d").c_str(), 0777);
  chmod((m + "/d.pzk").c_str(), 0666);
}

void PrintTo(const PackingFault& fault, std::ostream* out) { *out << fault.name; }

class PackingFaults : public testing::TestWithParam<PackingFault> {};

TEST_P(PackingFaults, ReportTheFaultAndChangeNothing) {
  const PackingFault& fault = GetParam();
  ScopedTempDir dir;
  chmod(dir.path.c_str(), 0755);
  const std::string m = dir.path + "/m";
  ScopedMount disk(m, "size=1m", fault.needs == Needs::kMount);
  const std::string why = PrepareCaseFolder(m, fault.needs, disk);
  if (!why.empty()) GTEST_SKIP() << why;
  const std::string old = LayOutArchive(BuiltArchive{{1, 1, 0, 0}, {{0, "f1", 0, "old"}}});
  WritePackingScene(m, old);
  // Everything is usable by nobody too, until the fault spoils it.
  fault.spoil(m);
  if (fault.needs == Needs::kMount) {
    ASSERT_TRUE(disk.MakeReadOnly());
  }

  ToolRun run = RunAs(fault.needs == Needs::kUnprivileged, CompactorProgram(), "d", m);

  EXPECT_EQ(run.output, ExpectedConsole(kCompactorBanner, {EchoLine("d") + fault.console}));
  EXPECT_EQ(ListFolder(m), (std::vector<std::string>{"d", "d.pzk"}));
  if (ScopedMount::IsFolderPath(m + "/d.pzk")) {
    EXPECT_TRUE(ListFolder(m + "/d.pzk").empty());
  } else {
    EXPECT_EQ(ReadFileBytes(m + "/d.pzk"), old);
  }
  EXPECT_EQ(ReadFileBytes(m + "/d/f1.bin"), kFirst);
  chmod(m.c_str(), 0777);
}

INSTANTIATE_TEST_SUITE_P(Faults, PackingFaults, testing::ValuesIn(kPackingFaults),
                         [](const testing::TestParamInfo<PackingFault>& info) {
                           return std::string(info.param.name);
                         });

// --- The archive's identity ----------------------------------------------

std::string PackedArchive() {
  return LayOutArchive(BuiltArchive{{1, 1, 0, 0}, {{0, "f1", 0, kFirst}, {1, "f2", 0, kSecond}}});
}

const std::string kPacked = PackedBlock("d", {"f1.bin", "f2.bin"});

// A folder that takes no new file, holding an archive that can be written:
// the archive is rewritten in place.
TEST(ArchiveIdentity, AFolderThatTakesNoNewFileGetsItsArchiveRewritten) {
  const std::string why = CheckUnprivilegedRun();
  if (!why.empty()) GTEST_SKIP() << why;
  ScopedTempDir dir;
  chmod(dir.path.c_str(), 0755);
  const std::string m = dir.path + "/m";
  ASSERT_TRUE(MakeDirectory(m));
  WritePackingScene(m, std::string(3000, 'o'));
  chmod(m.c_str(), 0555);

  ToolRun run = RunAs(true, CompactorProgram(), "d", m);

  chmod(m.c_str(), 0777);
  EXPECT_EQ(run.output, ExpectedConsole(kCompactorBanner, {kPacked}));
  EXPECT_EQ(ReadFileBytes(m + "/d.pzk"), PackedArchive());
  EXPECT_EQ(ListFolder(m), (std::vector<std::string>{"d", "d.pzk"}));
}

TEST(ArchiveIdentity, KeepsTheOwnerGroupAndModeOfAnArchiveThatRootPacks) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  ScopedTempDir dir;
  WritePackingScene(dir.path, "old");
  ASSERT_EQ(chown((dir.path + "/d.pzk").c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod((dir.path + "/d.pzk").c_str(), 0640), 0);

  ToolRun run = RunTool(CompactorProgram(), {"d"}, dir.path);

  EXPECT_EQ(run.output, ExpectedConsole(kCompactorBanner, {kPacked}));
  struct stat info;
  ASSERT_EQ(stat((dir.path + "/d.pzk").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_gid, 65534u);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadFileBytes(dir.path + "/d.pzk"), PackedArchive());
}

// In place, the room for the new archive is taken before its first byte is
// written: on a disk without that room the old archive stays whole.
TEST(ArchiveIdentity, AnInPlaceRewriteThatDoesNotFitLeavesTheArchive) {
  ScopedTempDir dir;
  ScopedMount disk(dir.path + "/m", SmallDiskSize());
  if (!disk.mounted) GTEST_SKIP() << disk.error;
  const std::string& m = disk.path;
  const std::string old = "the archive before";
  WritePackingScene(m, old);
  ASSERT_TRUE(WriteFileBytes(m + "/d/f2.bin", std::string(40 * Page(), 'b')));
  ASSERT_EQ(link((m + "/d.pzk").c_str(), (m + "/other.pzk").c_str()), 0);

  ToolRun run = RunTool(CompactorProgram(), {"d"}, m);

  EXPECT_EQ(run.output, ExpectedConsole(kCompactorBanner,
                                        {kPacked + kArchiveNotWritten + kLeftUnchanged}));
  EXPECT_EQ(ReadFileBytes(m + "/d.pzk"), old);
  EXPECT_EQ(ReadFileBytes(m + "/other.pzk"), old);
}

// `pzk cat -o` replaces its file as put replaces an archive: a file that
// the user may not write is left as it is, though its folder would take
// the new file that could be renamed over it.
TEST(ArchiveIdentity, CatNeverReplacesAFileThatMayNotBeWritten) {
  if (TestsWindowsPrograms()) GTEST_SKIP() << "POSIX permissions";
  const std::string why = CheckUnprivilegedRun();
  if (!why.empty()) GTEST_SKIP() << why;
  ScopedTempDir dir;
  ASSERT_EQ(chmod(dir.path.c_str(), 0777), 0);
  ASSERT_TRUE(WriteFileBytes(dir.path + "/a.pzk", LayOutArchive({{1, 1, 0, 0}, {{0, "a", 0, "entry bytes"}}})));
  ASSERT_TRUE(WriteFileBytes(dir.path + "/ro.txt", "kept"));
  ASSERT_EQ(chmod((dir.path + "/a.pzk").c_str(), 0644), 0);
  ASSERT_EQ(chmod((dir.path + "/ro.txt").c_str(), 0444), 0);
  const std::vector<std::string> cat = {CompanionProgram(), "cat", "-o", "ro.txt", "a.pzk", "a.bin"};
  std::vector<std::string> asUser = {"--reuid=65534", "--regid=65534", "--clear-groups"};
  asUser.insert(asUser.end(), cat.begin(), cat.end());

  const ToolRun run = geteuid() == 0 ? RunToolForStatus("setpriv", asUser, dir.path)
                                     : RunToolForStatus(cat[0], {cat.begin() + 1, cat.end()}, dir.path);

  EXPECT_EQ(run.errors, "pzk: ro.txt: could not write the file\n");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(ReadFileBytes(dir.path + "/ro.txt"), "kept");
  EXPECT_EQ(ListFolder(dir.path), (std::vector<std::string>{"a.pzk", "ro.txt"}));
}

// Root extracts in a shared (sticky) folder where another user prepared the
// archive's folder with a link to a file of root's: the link is replaced,
// root's file keeps its bytes.
TEST(SharedFolder, RootNeverWritesThroughAnotherUsersLink) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, and another user to plant the link";
  const std::string why = CheckUnprivilegedRun();
  if (!why.empty()) GTEST_SKIP() << why;
  ScopedTempDir dir;
  chmod(dir.path.c_str(), 01777);
  ASSERT_TRUE(WriteFileBytes(dir.path + "/root-only", "root's own bytes"));
  chmod((dir.path + "/root-only").c_str(), 0600);
  const std::string archive =
      LayOutArchive(BuiltArchive{{1, 1, 0, 0}, {{0, "title", 0, "from the archive"}}});
  ASSERT_TRUE(WriteFileBytes(dir.path + "/x.pzk", archive));
  ASSERT_EQ(RunTool("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "sh", "-c",
                                "mkdir x && ln -s ../root-only x/title.bin && "
                                "ln -s ../root-only x/00_OrderList.txt"},
                    dir.path)
                .exitCode,
            0);

  ToolRun run = RunTool(ExtractorProgram(), {"x.pzk"}, dir.path);

  EXPECT_EQ(run.output, ExpectedConsole(kExtractorBanner,
                                        {EchoLine("x.pzk") + kExtracting + "    > title.bin\n"}));
  EXPECT_EQ(ReadFileBytes(dir.path + "/root-only"), "root's own bytes");
  EXPECT_EQ(ReadFileBytes(dir.path + "/x/title.bin"), "from the archive");
  EXPECT_EQ(ReadFileBytes(dir.path + "/x/00_OrderList.txt"), ExampleList({"title.bin"}));
}

struct ExtractionFault {
  const char* name;
  Needs needs;
  // Spoils the prepared scene in folder `m`: the archive x.pzk.
  void (*spoil)(const std::string& m);
  const char* console;       // the archive's block after the echo line
  const char* folderListing;  // what x/ holds afterwards, names joined by ' '
};

const std::string kStoppedAtE1 = kExtracting + "    > e0.bin\n    > e1.bin\n"s + kEntryNotCreated;

const ExtractionFault kExtractionFaults[] = {
    {"UnreadableArchive", Needs::kUnprivileged,
     [](const std::string& m) { chmod((m + "/x.pzk").c_str(), 0); },
     kArchiveNotOpened, nullptr},
    {"ReadOnlyFileSystem", Needs::kMount, [](const std::string&) {},
     kListNotCreated, nullptr},
    {"FolderNotWritable", Needs::kUnprivileged, [](const std::string& m) { chmod(m.c_str(), 0555); },
     kListNotCreated, nullptr},
    {"EntryPathIsAFolder", Needs::kNothing,
     [](const std::string& m) {
       mkdir((m + "/x").c_str(), 0777);
       mkdir((m + "/x/e1.bin").c_str(), 0777);
     },
     kStoppedAtE1.c_str(),
     "00_OrderList.txt e0.bin e1.bin"},
};

void PrintTo(const ExtractionFault& fault, std::ostream* out) { *out << fault.name; }

class ExtractionFaults : public testing::TestWithParam<ExtractionFault> {};

TEST_P(ExtractionFaults, ReportTheFaultAndLeaveTheArchive) {
  const ExtractionFault& fault = GetParam();
  ScopedTempDir dir;
  chmod(dir.path.c_str(), 0755);
  const std::string m = dir.path + "/m";
  ScopedMount disk(m, "size=1m", fault.needs == Needs::kMount);
  const std::string why = PrepareCaseFolder(m, fault.needs, disk);
  if (!why.empty()) GTEST_SKIP() << why;
  const std::string archive = LayOutArchive(
      BuiltArchive{{1, 1, 0, 0}, {{0, "e0", 0, "zero"}, {1, "e1", 0, "one"}, {2, "e2", 0, "two"}}});
  ASSERT_TRUE(WriteFileBytes(m + "/x.pzk", archive));
  fault.spoil(m);
  if (fault.needs == Needs::kMount) {
    ASSERT_TRUE(disk.MakeReadOnly());
  }

  ToolRun run = RunAs(fault.needs == Needs::kUnprivileged, ExtractorProgram(), "x.pzk", m);

  EXPECT_EQ(run.output, ExpectedConsole(kExtractorBanner, {EchoLine("x.pzk") + fault.console}));
  chmod(m.c_str(), 0777);
  chmod((m + "/x.pzk").c_str(), 0644);
  EXPECT_EQ(ReadFileBytes(m + "/x.pzk"), archive);
  if (fault.folderListing == nullptr) {
    EXPECT_EQ(ListFolder(m), std::vector<std::string>{"x.pzk"});
  } else {
    std::string listing;
    for (const std::string& name : ListFolder(m + "/x")) listing += (listing.empty() ? "" : " ") + name;
    EXPECT_EQ(listing, fault.folderListing);
    EXPECT_EQ(ReadFileBytes(m + "/x/e0.bin"), "zero");
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, ExtractionFaults, testing::ValuesIn(kExtractionFaults),
                         [](const testing::TestParamInfo<ExtractionFault>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
