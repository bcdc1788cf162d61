// Opening below a held folder: the step-by-step walk, used where the kernel
// cannot resolve beneath a folder itself, takes the same files and refuses
// the same names as the kernel's own resolution.
#include "model/system/open_beneath.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/test_files.h"

namespace {

// The bytes of the file open as `descriptor` (closed), or "(refused)".
std::string Take(int descriptor) {
  if (descriptor < 0) return "(refused)";
  char bytes[64];
  const ssize_t got = read(descriptor, bytes, sizeof bytes);
  close(descriptor);
  return got < 0 ? "(unreadable)" : std::string(bytes, static_cast<std::size_t>(got));
}

TEST(OpenBeneath, TheWalkFollowsLinksWhileTheyStayInside) {
  ScopedTempDir dir;
  const std::string d = dir.path + "/d";
  ASSERT_TRUE(WriteFileBytes(dir.path + "/secret.bin", "outside"));
  ASSERT_TRUE(MakeDirectory(d));
  ASSERT_TRUE(MakeDirectory(d + "/sub"));
  ASSERT_TRUE(MakeDirectory(d + "/sub/deep"));
  ASSERT_TRUE(WriteFileBytes(d + "/a.bin", "a"));
  ASSERT_TRUE(WriteFileBytes(d + "/sub/b.bin", "b"));
  ASSERT_TRUE(WriteFileBytes(d + "/sub/deep/c.bin", "c"));
  const struct {
    const char* link;
    const char* target;
  } links[] = {
      {"to_a", "a.bin"},           {"sub/up_a", "../a.bin"},     {"to_sub", "sub"},
      {"sub/deep/up2", "../../a.bin"}, {"out", "../secret.bin"}, {"sub/out2", "../../secret.bin"},
      {"absolute", "/etc/passwd"},  {"chain", "to_a"},            {"loop1", "loop2"},
      {"loop2", "loop1"},           {"sub/to_root", ".."},        {"dangling", "none.bin"},
  };
  for (const auto& link : links) ASSERT_EQ(symlink(link.target, (d + "/" + link.link).c_str()), 0) << link.link;

  const struct {
    const char* name;
    const char* bytes;
  } cases[] = {
      {"a.bin", "a"},
      {"sub/b.bin", "b"},
      {"sub/deep/c.bin", "c"},
      {"sub/../a.bin", "a"},
      {"./sub/./b.bin", "b"},
      {"sub//b.bin", "b"},
      {"to_a", "a"},
      {"chain", "a"},
      {"sub/up_a", "a"},
      {"to_sub/b.bin", "b"},
      {"to_sub/deep/up2", "a"},
      {"sub/to_root/a.bin", "a"},
      {"../secret.bin", "(refused)"},
      {"sub/../../secret.bin", "(refused)"},
      {"out", "(refused)"},
      {"sub/out2", "(refused)"},
      {"absolute", "(refused)"},
      {"/etc/passwd", "(refused)"},
      {"loop1", "(refused)"},
      {"dangling", "(refused)"},
      {"none/a.bin", "(refused)"},
      {"a.bin/x", "(refused)"},
      {"", "(refused)"},
  };
  const int folder = open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Take(WalkBeneath(folder, c.name, O_RDONLY)), c.bytes);
    // The kernel's own resolution, where there is one, agrees.
    EXPECT_EQ(Take(OpenBeneath(folder, c.name, O_RDONLY)), c.bytes);
  }
  close(folder);
}

}  // namespace
