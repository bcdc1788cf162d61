// The fault shim that the fault tests preload, tried on a probe that opens
// a file, writes three chunks of it, flushes, closes and renames it: what
// each fault does to those calls, and the counts and trace it reports.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/support/run_tool.h"
#include "tests/support/test_files.h"

namespace {

const char kProbe[] = PZK_FAULT_SHIM_PROBE;

struct ShimCase {
  const char* fault;
  const char* console;  // the probe's report of its calls
  // The file the probe leaves, and its bytes; no name for none.
  const char* leftName;
  const char* leftBytes;
};

const ShimCase kCases[] = {
    {"",
     "open 0\nwrite 4\nwrite 4\nwrite 4\nfsync 0\nclose 0\nclosed -1 EBADF\nrename 0\n", "new",
     "aaaabbbbcccc"},
    {"write:2:EINTR",
     "open 0\nwrite 4\nwrite -1 EINTR\nwrite 4\nfsync 0\nclose 0\nclosed -1 EBADF\nrename 0\n",
     "new", "aaaacccc"},
    {"write:2:ENOSPC:always",
     "open 0\nwrite 4\nwrite -1 ENOSPC\nwrite -1 ENOSPC\nfsync 0\nclose 0\nclosed -1 EBADF\n"
     "rename 0\n",
     "new", "aaaa"},
    {"write:1:short",
     "open 0\nwrite 2\nwrite 4\nwrite 4\nfsync 0\nclose 0\nclosed -1 EBADF\nrename 0\n", "new",
     "aabbbbcccc"},
    // "short" means EIO for a call that moves no bytes.
    {"fsync:1:short",
     "open 0\nwrite 4\nwrite 4\nwrite 4\nfsync -1 EIO\nclose 0\nclosed -1 EBADF\nrename 0\n",
     "new", "aaaabbbbcccc"},
    // The descriptor is closed all the same.
    {"close:1:EIO",
     "open 0\nwrite 4\nwrite 4\nwrite 4\nfsync 0\nclose -1 EIO\nclosed -1 EBADF\nrename 0\n",
     "new", "aaaabbbbcccc"},
    {"rename:1:EDQUOT",
     "open 0\nwrite 4\nwrite 4\nwrite 4\nfsync 0\nclose 0\nclosed -1 EBADF\nrename -1 EDQUOT\n",
     "old", "aaaabbbbcccc"},
    // A stalled call is made, late.
    {"write:2:stall",
     "open 0\nwrite 4\nwrite 4\nwrite 4\nfsync 0\nclose 0\nclosed -1 EBADF\nrename 0\n", "new",
     "aaaabbbbcccc"},
    // A failed call is not made: no file, and nothing to write to.
    {"open:1:EACCES",
     "open -1 EACCES\nwrite -1 EBADF\nwrite -1 EBADF\nwrite -1 EBADF\nfsync -1 EBADF\n"
     "close -1 EBADF\nclosed -1 EBADF\nrename -1 ENOENT\n",
     nullptr, nullptr},
};

void PrintTo(const ShimCase& shimCase, std::ostream* out) { *out << '"' << shimCase.fault << '"'; }

// Empty when the shim cannot be used here.
std::string WhyNoShim() {
  return FaultShimPath().empty() ? "no fault shim for tools run under a runner" : "";
}

class FaultShim : public testing::TestWithParam<ShimCase> {};

TEST_P(FaultShim, FailsTheChosenCall) {
  if (!WhyNoShim().empty()) GTEST_SKIP() << WhyNoShim();
  const ShimCase& shimCase = GetParam();
  ScopedTempDir dir;

  const ToolRun run = RunToolWithFault(kProbe, {"old", "new"}, dir.path, shimCase.fault);

  EXPECT_EQ(run.output, shimCase.console);
  if (shimCase.leftName == nullptr) {
    EXPECT_TRUE(ListFolder(dir.path).empty());
    return;
  }
  EXPECT_EQ(ListFolder(dir.path), std::vector<std::string>{shimCase.leftName});
  EXPECT_EQ(ReadFileBytes(dir.path + "/" + shimCase.leftName), shimCase.leftBytes);
  // The mode that open() takes among its variable arguments reached it.
  const mode_t mask = umask(0);
  umask(mask);
  struct stat info;
  ASSERT_EQ(stat((dir.path + "/" + shimCase.leftName).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u & ~mask);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultShim, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ShimCase>& info) {
                           std::string name = info.param.fault;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name.empty() ? std::string("NoFault") : name;
                         });

TEST(FaultShimReport, CountsAndTracesEachCallButNotTheConsole) {
  if (!WhyNoShim().empty()) GTEST_SKIP() << WhyNoShim();
  ScopedTempDir dir;
  ScopedTempDir reports;
  const std::string counts = reports.path + "/counts";
  const std::string trace = reports.path + "/trace";

  RunToolWithFault(kProbe, {"old", "new"}, dir.path, "write:2:EIO", counts, trace);

  // Eight lines went to standard output with write(); they are not counted.
  EXPECT_EQ(ReadFaultCounts(counts), (std::map<std::string, long>{{"allocate", 0},
                                                                   {"chown", 0},
                                                                   {"close", 1},
                                                                   {"copy", 0},
                                                                   {"fsync", 1},
                                                                   {"open", 1},
                                                                   {"read", 0},
                                                                   {"remove", 0},
                                                                   {"rename", 1},
                                                                   {"stat", 0},
                                                                   {"write", 3}}));
  const std::string traced = ReadFileBytes(trace);
  int fd = -1;
  ASSERT_EQ(std::sscanf(traced.c_str(), "open open old\nwrite write %d", &fd), 1) << traced;
  const std::string f = std::to_string(fd);
  EXPECT_EQ(traced, "open open old\n"
                    "write write " + f + "\n"
                    "write write " + f + " FAILED EIO\n"
                    "write write " + f + "\n"
                    "fsync fsync " + f + "\n"
                    "close close " + f + "\n"
                    "rename rename old new\n");
}

}  // namespace
