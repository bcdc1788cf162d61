// The file calls of packings and extractions failed one at a time with the
// fault shim, and packings and extractions stopped by signals at random
// moments. Whatever happens, an archive is its old self or the complete new
// one, no temporary file stays beside it, and a folder that an extraction
// did not finish is never packed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/run_tool.h"
#include "tests/support/test_files.h"
#include "tests/support/tool_texts.h"


namespace {

// Tools built with the sanitizers run several times slower: there the
// large sweeps fail every fourth call, the small ones still every call.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kLargeStride = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr long kLargeStride = 4;
#else
constexpr long kLargeStride = 1;
#endif
#else
constexpr long kLargeStride = 1;
#endif

// --- Jobs and scenes ------------------------------------------------------

struct Job {
  std::vector<std::string> fileNames;  // as listed: the stored name and ".bin"
  BuiltArchive built;
};

// `count` entries of varied sizes: every seventh empty, some larger than a
// stream's buffer, a few large enough to be copied by the system. The long
// names make the list of many entries larger than one buffer, so that it
// is written in more than one piece.
Job MakeJob(int count) {
  Job job{{}, BuiltArchive{{1, 1, 0, 0}, {}}};
  for (int i = 0; i < count; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "entry%03d_of_the_sweep_with_a_long_name", i);
    const std::size_t size = i % 7 == 0     ? 0
                             : i % 100 == 50 ? 70000
                             : i % 50 == 1   ? 20000
                                             : static_cast<std::size_t>(i * 131 % 1500);
    job.fileNames.push_back(std::string(name) + ".bin");
    job.built.entries.push_back(
        {static_cast<uint32_t>(i), name, 0, std::string(size, static_cast<char>('a' + i % 26))});
  }
  return job;
}

const std::string kOld =
    LayOutArchive(BuiltArchive{{1, 1, 0, 0}, {{0, "old", 0, "the archive before"}}});

// root/d with the job's files and their list, beside the old archive d.pzk.
void WritePackingScene(const std::string& root, const Job& job) {
  ASSERT_TRUE(MakeDirectory(root + "/d"));
  for (std::size_t i = 0; i < job.fileNames.size(); ++i) {
    ASSERT_TRUE(WriteFileBytes(root + "/d/" + job.fileNames[i], job.built.entries[i].data));
  }
  ASSERT_TRUE(WriteFileBytes(root + "/d/00_OrderList.txt", ExampleList(job.fileNames)));
  ASSERT_TRUE(WriteFileBytes(root + "/d.pzk", kOld));
}

// Names, inode, size and change time of each file in a folder: a write, a
// replacement or a removal shows.
std::string FolderSignature(const std::string& folder) {
  std::ostringstream signature;
  for (const std::string& name : ListFolder(folder)) {
    struct stat info;
    if (lstat((folder + "/" + name).c_str(), &info) != 0) continue;
    signature << name << ' ' << info.st_ino << ' ' << info.st_size << ' ' << info.st_ctim.tv_sec
              << '.' << info.st_ctim.tv_nsec << '\n';
  }
  return signature.str();
}

// Names in `folder` besides `kept`. They are removed, so that the next run
// starts from the scene again.
std::vector<std::string> ClearStrays(const std::string& folder, const std::vector<std::string>& kept) {
  std::vector<std::string> strays;
  for (const std::string& name : ListFolder(folder)) {
    if (std::find(kept.begin(), kept.end(), name) != kept.end()) continue;
    strays.push_back(name);
    RemoveTree(folder + "/" + name);
  }
  return strays;
}

enum class Held { kOld, kNew, kOther };

const char* HeldText(Held held) {
  return held == Held::kOld ? "the old archive" : held == Held::kNew ? "the new archive" : "neither";
}

// The file's bytes, read in one piece (the archives reach 64 MiB); empty
// when it cannot be read.
std::string ReadWhole(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return "";
  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return "";
  const std::size_t got = std::fread(&bytes[0], 1, bytes.size(), file);
  std::fclose(file);
  return got == bytes.size() ? bytes : "";
}

// Ends a run of an extraction of x.pzk in `root`: tells whether the archive
// kept its bytes (and puts them back when not), takes the stray files, and
// removes the folder x/, so that the next run starts from the same scene.
bool ResetExtractionScene(const std::string& root, const std::string& archive,
                          std::vector<std::string>* strays) {
  const bool kept = ReadWhole(root + "/x.pzk") == archive;
  *strays = ClearStrays(root, {"x", "x.pzk"});
  RemoveTree(root + "/x");
  if (!kept) {
    EXPECT_TRUE(WriteFileBytes(root + "/x.pzk", archive));
  }
  return kept;
}

// What the file at `path` holds; a file of another size is not read.
Held WhatIsHeld(const std::string& path, const std::string& old, const std::string& fresh) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return Held::kOther;
  const std::size_t size = static_cast<std::size_t>(info.st_size);
  if (size != old.size() && size != fresh.size()) return Held::kOther;
  const std::string bytes = ReadWhole(path);
  return bytes == old ? Held::kOld : bytes == fresh ? Held::kNew : Held::kOther;
}

bool ReportsAnError(const std::string& console) { return console.find("Error:") != std::string::npos; }

// The console's error and stop lines, which tell a case apart.
std::string Gist(const std::string& console) {
  std::string gist;
  std::istringstream lines(console);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("Error") != std::string::npos || line.find("stopped") != std::string::npos) {
      gist += "\n  " + line;
    }
  }
  return gist.empty() ? " (no error)" : gist;
}

// One failure per broken case, the first few in full: a fault that breaks
// an invariant at one call usually breaks it at many.
void ReportBroken(const std::vector<std::string>& broken) {
  const std::size_t shown = std::min<std::size_t>(broken.size(), 10);
  for (std::size_t i = 0; i < shown; ++i) ADD_FAILURE() << broken[i];
  if (broken.size() > shown) ADD_FAILURE() << broken.size() - shown << " more cases broke it as well";
}

// Runs work(index, worker) for every index below `count` on a worker per
// core, each with its own scene: a run's time is the tool's.
constexpr int kWorkers = 2;
template <typename Work>
void RunOnWorkers(std::size_t count, const Work& work) {
  std::atomic<std::size_t> next{0};
  const auto worker = [&](int which) {
    for (std::size_t index = next++; index < count; index = next++) work(index, which);
  };
  std::vector<std::thread> others;
  for (int which = 1; which < kWorkers; ++which) others.emplace_back(worker, which);
  worker(0);
  for (std::thread& other : others) other.join();
}

// --- Faults ---------------------------------------------------------------

struct Fault {
  std::string kind;
  long nth;
  std::string error;
  bool always;
};

std::string FaultText(const Fault& fault) {
  return fault.kind + ":" + std::to_string(fault.nth) + ":" + fault.error + (fault.always ? ":always" : "");
}

bool MovesBytes(const std::string& kind) { return kind == "read" || kind == "write" || kind == "copy"; }

// The tools carry an interrupted or short transfer on.
bool IsCarriedOn(const Fault& fault) {
  return MovesBytes(fault.kind) && (fault.error == "EINTR" || fault.error == "short");
}

// The errors and modes a call of `kind` fails with. A transfer that is
// interrupted every time, for good, keeps any retry busy forever; a
// real signal interrupts once.
std::vector<std::pair<std::string, bool>> Variants(const std::string& kind) {
  std::vector<std::pair<std::string, bool>> variants;
  for (bool always : {false, true}) {
    for (const char* error : {"EIO", "ENOSPC", "EINTR", "short"}) {
      if (!(always && MovesBytes(kind) && std::strcmp(error, "EINTR") == 0)) {
        variants.push_back({error, always});
      }
    }
  }
  return variants;
}

// For each kind, the Nth call for every N up to the count the job makes
// (every `stride`-th one, and the last): with every variant, or with the
// variants in turn.
std::vector<Fault> PlanSweep(std::map<std::string, long> counts, const std::vector<std::string>& kinds,
                             bool everyVariant, long stride) {
  std::vector<Fault> faults;
  std::size_t turn = 0;
  for (const std::string& kind : kinds) {
    const auto variants = Variants(kind);
    for (long n = 1; n <= counts[kind]; ++n) {
      if ((n - 1) % stride != 0 && n != counts[kind]) continue;
      if (everyVariant) {
        for (const auto& variant : variants) faults.push_back({kind, n, variant.first, variant.second});
      } else {
        const auto& variant = variants[turn++ % variants.size()];
        faults.push_back({kind, n, variant.first, variant.second});
      }
    }
  }
  return faults;
}

std::string CountsText(const std::map<std::string, long>& counts, const std::vector<std::string>& kinds) {
  std::string text;
  for (const std::string& kind : kinds) {
    text += (text.empty() ? "" : ", ") + kind + " " + std::to_string(counts.count(kind) ? counts.at(kind) : 0);
  }
  return text;
}

struct SweepSize {
  const char* name;
  int entries;
  bool everyVariant;  // every error and mode for each call, else one in turn
  long stride;
};

const SweepSize kSweepSizes[] = {{"Small", 3, true, 1}, {"Large", 300, false, kLargeStride}};

void PrintTo(const SweepSize& size, std::ostream* out) { *out << size.name; }

std::string SweepName(const testing::TestParamInfo<SweepSize>& info) { return info.param.name; }

// --- Packing with each call failed ----------------------------------------

const std::vector<std::string> kPackingKinds = {"read",  "write", "copy",     "open", "close",
                                                "rename", "fsync", "allocate", "chown"};

struct PackingOutcome {
  std::string console;
  Held held;
  std::vector<std::string> strays;
  bool sourcesUnchanged;
};

class FaultSweepPacking : public testing::TestWithParam<SweepSize> {};

TEST_P(FaultSweepPacking, TheTargetIsTheOldOrTheCompleteNewArchive) {
  if (FaultShimPath().empty()) GTEST_SKIP() << "the fault shim cannot be loaded into these tools";
  const SweepSize& size = GetParam();
  const Job job = MakeJob(size.entries);
  const std::string fresh = LayOutArchive(job.built);
  ScopedTempDir scenes[kWorkers];
  std::string sources[kWorkers];
  for (int w = 0; w < kWorkers; ++w) {
    WritePackingScene(scenes[w].path, job);
    sources[w] = FolderSignature(scenes[w].path + "/d");
  }
  ScopedTempDir reports;
  RunToolWithFault(CompactorProgram(), {"d"}, scenes[0].path, "", reports.path + "/counts");
  ASSERT_EQ(WhatIsHeld(scenes[0].path + "/d.pzk", kOld, fresh), Held::kNew);
  const std::map<std::string, long> counts = ReadFaultCounts(reports.path + "/counts");
  for (const char* kind : {"read", "write", "open", "close", "rename", "fsync"}) {
    ASSERT_GT(counts.count(kind) ? counts.at(kind) : 0, 0) << "the shim saw no " << kind;
  }
  const std::vector<Fault> faults = PlanSweep(counts, kPackingKinds, size.everyVariant, size.stride);

  std::vector<PackingOutcome> outcomes(faults.size());
  RunOnWorkers(faults.size(), [&](std::size_t i, int w) {
    const std::string& root = scenes[w].path;
    EXPECT_TRUE(WriteFileBytes(root + "/d.pzk", kOld));
    PackingOutcome& outcome = outcomes[i];
    outcome.console = RunToolWithFault(CompactorProgram(), {"d"}, root, FaultText(faults[i])).output;
    outcome.held = WhatIsHeld(root + "/d.pzk", kOld, fresh);
    outcome.strays = ClearStrays(root, {"d", "d.pzk"});
    outcome.sourcesUnchanged = FolderSignature(root + "/d") == sources[w];
  });

  int keptOld = 0, becameNew = 0, strays = 0;
  std::vector<std::string> broken;
  for (std::size_t i = 0; i < faults.size(); ++i) {
    const PackingOutcome& outcome = outcomes[i];
    const bool reported = ReportsAnError(outcome.console);
    keptOld += outcome.held == Held::kOld;
    becameNew += outcome.held == Held::kNew;
    strays += static_cast<int>(outcome.strays.size());
    std::string why;
    if (outcome.held == Held::kOther) why += " the target is neither the old nor the new archive;";
    if (outcome.held != Held::kOther && reported != (outcome.held != Held::kNew)) {
      why += reported ? " an error is reported, yet the new archive is in place;"
                      : " success is reported, yet the old archive stays;";
    }
    if (!outcome.strays.empty()) why += " left " + outcome.strays.front() + " beside the archive;";
    if (!outcome.sourcesUnchanged) why += " the files in d/ changed;";
    if (IsCarriedOn(faults[i]) && outcome.held != Held::kNew) why += " the transfer was not carried on;";
    if (!why.empty()) {
      broken.push_back(FaultText(faults[i]) + ":" + why + " the target holds " + HeldText(outcome.held) +
                       "; console:" + Gist(outcome.console));
    }
  }
  ReportBroken(broken);
  std::printf("%s packing sweep: %zu faulted runs over the calls (%s): %d kept the old archive, %d gave "
              "the new one; %d temporary files left\n",
              size.name, faults.size(), CountsText(counts, kPackingKinds).c_str(), keptOld, becameNew,
              strays);
  RecordProperty("runs", static_cast<int>(faults.size()));
  RecordProperty("kept_old", keptOld);
  RecordProperty("became_new", becameNew);
  RecordProperty("temporary_files_left", strays);
}

INSTANTIATE_TEST_SUITE_P(Jobs, FaultSweepPacking, testing::ValuesIn(kSweepSizes), SweepName);

// --- Flushing and rewriting in place ---------------------------------------

// The shim's trace: per call its kind, the function, and its arguments.
std::vector<std::vector<std::string>> ReadTrace(const std::string& path) {
  std::vector<std::vector<std::string>> calls;
  std::istringstream lines(ReadFileBytes(path));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> call{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
    if (!call.empty()) calls.push_back(std::move(call));
  }
  return calls;
}

// The trace of a packing: the temporary file's descriptor is flushed before
// the file takes the archive's name, and the folder after.
TEST(FaultSweep, TheTemporaryFileIsFlushedBeforeItsRenameAndTheFolderAfter) {
  if (FaultShimPath().empty()) GTEST_SKIP() << "the fault shim cannot be loaded into these tools";
  const Job job = MakeJob(3);
  ScopedTempDir dir;
  WritePackingScene(dir.path, job);
  ScopedTempDir reports;

  RunToolWithFault(CompactorProgram(), {"d"}, dir.path, "", "", reports.path + "/trace");

  EXPECT_EQ(WhatIsHeld(dir.path + "/d.pzk", kOld, LayOutArchive(job.built)), Held::kNew);
  const std::vector<std::vector<std::string>> calls = ReadTrace(reports.path + "/trace");
  const auto find = [&](std::size_t from, auto matches) {
    std::size_t at = from;
    while (at < calls.size() && !(calls[at].size() >= 3 && matches(calls[at]))) ++at;
    return at;
  };
  const std::size_t made = find(0, [](const std::vector<std::string>& c) {
    return c[0] == "open" && c[2].rfind("d.pzk.packing.", 0) == 0;
  });
  const std::size_t renamed = find(made, [](const std::vector<std::string>& c) {
    return c[0] == "rename" && c.size() == 4 && c[2].rfind("d.pzk.packing.", 0) == 0 && c[3] == "d.pzk";
  });
  ASSERT_LT(renamed, calls.size()) << "no rename of the temporary file onto d.pzk after its creation";
  // The archive's bytes are the packing's only writes: they name the
  // temporary file's descriptor.
  const std::size_t written = find(made, [](const std::vector<std::string>& c) { return c[0] == "write"; });
  ASSERT_LT(written, renamed) << "the archive was not written before the rename";
  const std::string descriptor = calls[written][2];
  EXPECT_LT(find(written, [&](const std::vector<std::string>& c) {
              return c[1] == "fsync" && c[2] == descriptor;
            }),
            renamed)
      << "descriptor " << descriptor << " is not flushed before the rename";
  EXPECT_LT(find(renamed, [](const std::vector<std::string>& c) { return c[1] == "fsync"; }), calls.size())
      << "the folder is not flushed after the rename";
}

struct CommitFault {
  const char* name;
  bool otherName;     // d.pzk has a second hard link: it is rewritten in place
  const char* kind;   // the first call of this kind fails...
  bool reserved;      // ...from the reservation of the room in place on, when set
  const char* error;
  const char* tail;   // the console after the packed files' lines
  bool keepsOld;
};

const std::string kNotWrittenAndUnchanged = std::string(kArchiveNotWritten) + kLeftUnchanged;

const CommitFault kCommitFaults[] = {
    // The plain packing's first fsync is that of the temporary file.
    {"FlushOfTheTemporaryFile", false, "fsync", false, "EIO", kNotWrittenAndUnchanged.c_str(), true},
    // A first write in place that fails has overwritten nothing.
    {"FirstWriteInPlace", true, "write", true, "EIO", kNotWrittenAndUnchanged.c_str(), true},
    {"FlushInPlace", true, "fsync", true, "EIO", kArchiveDamaged, false},
    {"ReservationInPlace", true, "allocate", true, "ENOSPC", kNotWrittenAndUnchanged.c_str(), true},
};

void PrintTo(const CommitFault& fault, std::ostream* out) { *out << fault.name; }

class FaultSweepCommit : public testing::TestWithParam<CommitFault> {};

TEST_P(FaultSweepCommit, ReportsWhatBecameOfTheArchive) {
  if (FaultShimPath().empty()) GTEST_SKIP() << "the fault shim cannot be loaded into these tools";
  const CommitFault& fault = GetParam();
  const Job job = MakeJob(3);
  ScopedTempDir dir;
  WritePackingScene(dir.path, job);
  if (fault.otherName) {
    ASSERT_EQ(link((dir.path + "/d.pzk").c_str(), (dir.path + "/other.pzk").c_str()), 0);
  }
  long nth = 1;
  if (fault.reserved) {
    // A packing without faults tells how many calls of the kind come first.
    ScopedTempDir reports;
    RunToolWithFault(CompactorProgram(), {"d"}, dir.path, "", "", reports.path + "/trace");
    ASSERT_TRUE(WriteFileBytes(dir.path + "/d.pzk", kOld));
    // The archive's room is reserved in the scratch file first, then in
    // place: the last reservation is the one before the rewrite.
    const std::vector<std::vector<std::string>> calls = ReadTrace(reports.path + "/trace");
    std::size_t last = calls.size();
    for (std::size_t at = 0; at < calls.size(); ++at) {
      if (calls[at][0] == "allocate") last = at;
    }
    ASSERT_LT(last, calls.size()) << "no room is reserved before the archive is rewritten in place";
    for (std::size_t at = 0; at < last; ++at) nth += calls[at][0] == fault.kind;
  }

  ToolRun run = RunToolWithFault(CompactorProgram(), {"d"}, dir.path,
                                 std::string(fault.kind) + ":" + std::to_string(nth) + ":" + fault.error);

  EXPECT_EQ(run.output, ExpectedConsole(kCompactorBanner, {PackedBlock("d", job.fileNames) + fault.tail}));
  std::vector<std::string> names{"d", "d.pzk"};
  if (fault.otherName) names.push_back("other.pzk");
  EXPECT_EQ(ListFolder(dir.path), names);
  if (fault.keepsOld) {
    for (std::size_t i = 1; i < names.size(); ++i) EXPECT_EQ(ReadFileBytes(dir.path + "/" + names[i]), kOld);
  }
  if (fault.otherName) {
    struct stat archive, other;
    ASSERT_EQ(stat((dir.path + "/d.pzk").c_str(), &archive), 0);
    ASSERT_EQ(stat((dir.path + "/other.pzk").c_str(), &other), 0);
    EXPECT_EQ(archive.st_ino, other.st_ino) << "the two names no longer share the archive";
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultSweepCommit, testing::ValuesIn(kCommitFaults),
                         [](const testing::TestParamInfo<CommitFault>& info) {
                           return std::string(info.param.name);
                         });

// --- Signals at random moments ---------------------------------------------

const int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

// True once the file at `path` is no longer `size` bytes long or was
// written after `written`, or when `child` has ended; waits at most five
// seconds.
bool WaitForChange(const std::string& path, off_t size, const timespec& written, pid_t child) {
  const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < stop) {
    struct stat info;
    if (stat(path.c_str(), &info) == 0 &&
        (info.st_size != size || info.st_mtim.tv_sec != written.tv_sec || info.st_mtim.tv_nsec != written.tv_nsec)) {
      return true;
    }
    siginfo_t ended{};
    if (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == child) {
      return true;
    }
  }
  return false;
}

// Packs 64 MiB over a small old archive and interrupts it at seeded
// moments. With `inPlace`, the archive has a second hard link and is
// rewritten in place, and each moment is a seeded few microseconds after
// the rewrite's first change to the old archive.
// The packing: the compactor on the folder, or pzk putting new bytes into
// its archive's first entry.
enum class Packer { kCompactor, kPut };

void InterruptPackings(bool inPlace, Packer packer = Packer::kCompactor) {
  ScopedTempDir dir;
  // 64 MiB in 16 files, packed over a small old archive of the same name.
  BuiltArchive built{{1, 1, 0, 0}, {}};
  std::vector<std::string> names;
  ASSERT_TRUE(MakeDirectory(dir.path + "/d"));
  for (int i = 0; i < 16; ++i) {
    names.push_back("part" + std::to_string(i) + ".bin");
    built.entries.push_back({static_cast<uint32_t>(i), "part" + std::to_string(i), 0,
                             std::string(4 << 20, static_cast<char>('A' + i))});
    ASSERT_TRUE(WriteFileBytes(dir.path + "/d/" + names.back(), built.entries.back().data));
  }
  ASSERT_TRUE(WriteFileBytes(dir.path + "/d/00_OrderList.txt", ExampleList(names)));
  std::string fresh = LayOutArchive(built);
  std::string old = kOld;
  std::string program = CompactorProgram();
  std::vector<std::string> arguments = {"d"};
  if (packer == Packer::kPut) {
    // The old archive is the folder's; put gives it a new first entry.
    old = fresh;
    built.entries[0].data.assign(4 << 20, 'z');
    fresh = LayOutArchive(built);
    ASSERT_TRUE(WriteFileBytes(dir.path + "/new.bin", built.entries[0].data));
    program = CompanionProgram();
    arguments = {"put", "d.pzk", "part0.bin", "new.bin"};
  }
  built.entries.clear();
  const std::string target = dir.path + "/d.pzk";
  const std::string other = dir.path + "/other.pzk";
  // The old archive, and its second name when it has one.
  auto writeOld = [&]() {
    unlink(other.c_str());
    if (!WriteFileBytes(target, old)) return false;
    return !inPlace || link(target.c_str(), other.c_str()) == 0;
  };

  // Runs to the end give the new archive and the time a packing takes: the
  // shorter of two, since the first also waits for the files just written.
  std::chrono::microseconds full = std::chrono::microseconds::max();
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(writeOld());
    const auto start = std::chrono::steady_clock::now();
    RunToolForStatus(program, arguments, dir.path);
    full = std::min(full, std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now() - start));
    ASSERT_EQ(WhatIsHeld(target, old, fresh), Held::kNew);
  }

  const int kRuns = inPlace ? 12 : 30;
  std::mt19937 random(20261223);
  std::uniform_int_distribution<long> moment(0, inPlace ? 3000 : full.count() * 6 / 5);
  int keptOld = 0, becameNew = 0, finished = 0, strays = 0;
  for (int run = 0; run < kRuns; ++run) {
    const int signalNumber = kInterrupts[run % 3];
    SCOPED_TRACE("run " + std::to_string(run) + ", signal " + std::to_string(signalNumber));
    ASSERT_TRUE(writeOld());
    const pid_t child = StartToolQuietly(program, arguments, dir.path);
    ASSERT_GT(child, 0);
    if (inPlace) {
      struct stat before;
      ASSERT_EQ(stat(target.c_str(), &before), 0);
      EXPECT_TRUE(WaitForChange(target, before.st_size, before.st_mtim, child)) << "the rewrite never began";
    }
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    kill(child, signalNumber);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);

    const Held held = WhatIsHeld(target, old, fresh);
    EXPECT_NE(held, Held::kOther) << "the target is neither the old nor the new archive";
    if (inPlace) {
      struct stat archive, second;
      ASSERT_EQ(stat(target.c_str(), &archive), 0);
      ASSERT_EQ(stat(other.c_str(), &second), 0);
      EXPECT_EQ(archive.st_ino, second.st_ino) << "the two names no longer share the archive";
    }
    keptOld += held == Held::kOld;
    becameNew += held == Held::kNew;
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), signalNumber) << "the packing did not end by the signal it got";
    } else {
      // A signal that comes after the end finds nothing to stop.
      ++finished;
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      EXPECT_EQ(held, Held::kNew) << "the packing ended on its own without packing";
    }
    strays += static_cast<int>(ClearStrays(dir.path, {"d", "d.pzk", "new.bin", "other.pzk"}).size());
  }
  EXPECT_EQ(strays, 0) << "an interrupt left the temporary file";
  std::printf("%d interrupted packings%s (SIGINT, SIGTERM, SIGHUP in turn): %d kept the old archive, %d the "
              "new one, %d had finished; %d temporary files left\n",
              kRuns, inPlace ? " in place" : "", keptOld, becameNew, finished, strays);
  testing::Test::RecordProperty("kept_old", keptOld);
  testing::Test::RecordProperty("became_new", becameNew);
  testing::Test::RecordProperty("finished_first", finished);
  testing::Test::RecordProperty("temporary_files_left", strays);
}

TEST(FaultSweep, AnInterruptedPackingLeavesTheOldOrTheNewArchiveAndNoTemporaryFile) {
  if (TestsWindowsPrograms()) GTEST_SKIP() << "POSIX signals";
  InterruptPackings(false);
}

// Interrupts wait until the rewrite in place is flushed.
TEST(FaultSweep, AnInterruptedRewriteInPlaceLeavesTheOldOrTheNewArchive) {
  if (TestsWindowsPrograms()) GTEST_SKIP() << "POSIX signals";
  InterruptPackings(true);
}

// pzk put replaces the archive as packing does.
TEST(FaultSweep, AnInterruptedPutLeavesTheOldOrTheNewArchive) {
  if (TestsWindowsPrograms()) GTEST_SKIP() << "POSIX signals";
  InterruptPackings(false, Packer::kPut);
  InterruptPackings(true, Packer::kPut);
}

// --- Extraction killed, or with each call failed ---------------------------

TEST(FaultSweep, AKilledExtractionLeavesAFolderThatPackingRefuses) {
  if (TestsWindowsPrograms()) GTEST_SKIP() << "POSIX signals";
  BuiltArchive built{{1, 1, 0, 0}, {}};
  std::vector<std::string> names;
  for (int i = 0; i < 20000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "e%05d", i);
    names.push_back(std::string(name) + ".bin");
    built.entries.push_back({static_cast<uint32_t>(i), name, 0,
                             std::string(static_cast<std::size_t>(i % 40), static_cast<char>('a' + i % 26))});
  }
  const std::string archive = LayOutArchive(built);
  const std::string complete = ExampleList(names);
  ScopedTempDir scenes[kWorkers];
  for (const ScopedTempDir& scene : scenes) ASSERT_TRUE(WriteFileBytes(scene.path + "/x.pzk", archive));

  // One run to the end gives the complete list and the time it takes.
  const auto start = std::chrono::steady_clock::now();
  RunTool(ExtractorProgram(), {"x.pzk"}, scenes[0].path);
  const auto full = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  ASSERT_EQ(ReadWhole(scenes[0].path + "/x/00_OrderList.txt"), complete);
  RemoveTree(scenes[0].path + "/x");

  const std::size_t kRuns = 25;
  std::mt19937 random(20261224);
  std::uniform_int_distribution<long> moment(0, full.count() * 6 / 5);
  std::vector<long> moments(kRuns);
  for (long& at : moments) at = moment(random);
  struct Outcome {
    bool started = false;
    bool finished = false;
    std::string packing;
    bool archiveKept = false;
    std::vector<std::string> strays;
  };
  std::vector<Outcome> outcomes(kRuns);
  RunOnWorkers(kRuns, [&](std::size_t i, int w) {
    const std::string& root = scenes[w].path;
    Outcome& outcome = outcomes[i];
    const pid_t child = StartToolQuietly(ExtractorProgram(), "x.pzk", root);
    outcome.started = child > 0;
    if (!outcome.started) return;
    std::this_thread::sleep_for(std::chrono::microseconds(moments[i]));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    outcome.finished = ReadWhole(root + "/x/00_OrderList.txt") == complete;
    if (!outcome.finished) outcome.packing = RunTool(CompactorProgram(), {"x"}, root).output;
    outcome.archiveKept = ResetExtractionScene(root, archive, &outcome.strays);
  });

  int finished = 0, refused = 0;
  for (std::size_t i = 0; i < kRuns; ++i) {
    const Outcome& outcome = outcomes[i];
    SCOPED_TRACE("run " + std::to_string(i) + ", killed after " + std::to_string(moments[i]) + " us");
    ASSERT_TRUE(outcome.started);
    EXPECT_TRUE(outcome.archiveKept) << "the source archive changed";
    EXPECT_TRUE(outcome.strays.empty()) << "left " << outcome.strays.front();
    if (outcome.finished) {
      ++finished;
      continue;
    }
    const bool packed = outcome.packing.find("Packing files...") != std::string::npos;
    EXPECT_TRUE(ReportsAnError(outcome.packing) && !packed)
        << "the folder of an unfinished extraction was packed:" << Gist(outcome.packing);
    refused += ReportsAnError(outcome.packing) && !packed;
  }
  std::printf("%zu killed extractions of 20000 entries: %d had finished, %d left a folder that packing "
              "refused\n",
              kRuns, finished, refused);
  RecordProperty("finished_first", finished);
  RecordProperty("refused", refused);
}

const std::vector<std::string> kExtractionKinds = {"write", "close", "open"};

struct ExtractionOutcome {
  std::string extraction;
  bool listComplete;
  std::string packing;
  bool archiveKept;
  std::vector<std::string> strays;
};

class FaultSweepExtraction : public testing::TestWithParam<SweepSize> {};

// The compactor packs x/ back onto x.pzk, the very archive it came from:
// only a folder whose extraction reported no error may be packed, and that
// gives back the archive byte for byte.
TEST_P(FaultSweepExtraction, OnlyAnExtractionWithoutErrorGivesAFolderThatIsPacked) {
  if (FaultShimPath().empty()) GTEST_SKIP() << "the fault shim cannot be loaded into these tools";
  const SweepSize& size = GetParam();
  const Job job = MakeJob(size.entries);
  const std::string archive = LayOutArchive(job.built);
  const std::string complete = ExampleList(job.fileNames);
  ScopedTempDir scenes[kWorkers];
  for (const ScopedTempDir& scene : scenes) ASSERT_TRUE(WriteFileBytes(scene.path + "/x.pzk", archive));
  ScopedTempDir reports;
  RunToolWithFault(ExtractorProgram(), {"x.pzk"}, scenes[0].path, "", reports.path + "/counts");
  ASSERT_EQ(ReadWhole(scenes[0].path + "/x/00_OrderList.txt"), complete);
  RemoveTree(scenes[0].path + "/x");
  const std::map<std::string, long> counts = ReadFaultCounts(reports.path + "/counts");
  for (const std::string& kind : kExtractionKinds) {
    ASSERT_GT(counts.count(kind) ? counts.at(kind) : 0, 0) << "the shim saw no " << kind;
  }
  const std::vector<Fault> faults = PlanSweep(counts, kExtractionKinds, size.everyVariant, size.stride);

  std::vector<ExtractionOutcome> outcomes(faults.size());
  RunOnWorkers(faults.size(), [&](std::size_t i, int w) {
    const std::string& root = scenes[w].path;
    ExtractionOutcome& outcome = outcomes[i];
    outcome.extraction = RunToolWithFault(ExtractorProgram(), {"x.pzk"}, root, FaultText(faults[i])).output;
    outcome.listComplete = ReadWhole(root + "/x/00_OrderList.txt") == complete;
    outcome.packing = RunTool(CompactorProgram(), {"x"}, root).output;
    outcome.archiveKept = ResetExtractionScene(root, archive, &outcome.strays);
  });

  int refused = 0, packedBack = 0;
  std::vector<std::string> broken;
  for (std::size_t i = 0; i < faults.size(); ++i) {
    const ExtractionOutcome& outcome = outcomes[i];
    const bool failed = ReportsAnError(outcome.extraction);
    const bool packed = !ReportsAnError(outcome.packing);
    refused += failed && !packed;
    packedBack += !failed && packed && outcome.archiveKept;
    std::string why;
    if (!outcome.archiveKept) why += " x.pzk is no longer the original archive;";
    if (failed && packed) why += " the folder of an extraction that reported an error was packed;";
    if (!failed && !outcome.listComplete) why += " no error is reported, yet the list is not complete;";
    if (!failed && !packed) why += " no error is reported, yet packing refused the folder;";
    if (failed && IsCarriedOn(faults[i])) why += " the write was not carried on;";
    if (!outcome.strays.empty()) why += " left " + outcome.strays.front() + " beside the archive;";
    if (!why.empty()) {
      broken.push_back(FaultText(faults[i]) + ":" + why + "\n extraction:" + Gist(outcome.extraction) +
                       "\n packing:" + Gist(outcome.packing));
    }
  }
  ReportBroken(broken);
  std::printf("%s extraction sweep: %zu faulted runs over the calls (%s): %d reported an error and the "
              "folder was refused, %d went through and packed back byte for byte\n",
              size.name, faults.size(), CountsText(counts, kExtractionKinds).c_str(), refused, packedBack);
  RecordProperty("runs", static_cast<int>(faults.size()));
  RecordProperty("refused", refused);
  RecordProperty("packed_back", packedBack);
}

INSTANTIATE_TEST_SUITE_P(Jobs, FaultSweepExtraction, testing::ValuesIn(kSweepSizes), SweepName);

}  // namespace
