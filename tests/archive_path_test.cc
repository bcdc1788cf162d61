// Where an archive and its folder lie beside each other: the part of an
// archive's path that names its folder, the separators that end a dropped
// folder's path, and the archive that packing a folder replaces.
#include "model/archive/archive_path.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <cstring>
#include <string>

#include "model/buffers/path_buffer.h"
#include "tests/support/test_files.h"

namespace {

TEST(ArchivePath, TheFolderEndsAtTheExtensionOfTheArchivesOwnName) {
  const struct {
    const char* path;
    const char* folder;  // the whole path: no extension, the archive is refused
  } cases[] = {
      {"data.pzk", "data"},
      {"game/data.pzk", "game/data"},
      {"level.01.pzk", "level.01"},
      {"a..pzk", "a."},
      {".hidden.pzk", ".hidden"},
      {"Some.Game/data", "Some.Game/data"},
      {".hidden", ".hidden"},
      {"game/.pzk", "game/.pzk"},
      // A folder of dots alone would be the archive's own or the one above.
      {"..pzk", "..pzk"},
      {"game/...", "game/..."},
      {"game/....pzk", "game/....pzk"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(std::string(c.path, FindArchiveFolderEnd(c.path, std::strlen(c.path))), c.folder);
  }
}

TEST(ArchivePath, ADroppedFolderLosesTheSeparatorsAtItsEndButARootKeepsOne) {
  const struct {
    const char* path;
    const char* folder;
  } cases[] = {
      {"game", "game"}, {"game/", "game"}, {"game//", "game"}, {"game/sub/", "game/sub"},
      {"/", "/"},       {"//", "/"},       {"C:/", "C:/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    char path[kPathBufferSize];
    std::strcpy(path, c.path);
    const std::size_t end = FindFolderEnd(path);
    EXPECT_EQ(std::string(path), c.folder);
    EXPECT_EQ(end, std::strlen(c.folder));
  }
}

TEST(ArchivePath, TheArchiveIsNamedAfterTheFoldersOwnName) {
  ScopedTempDir dir;
  ASSERT_TRUE(MakeDirectory(dir.path + "/game"));
  ASSERT_TRUE(MakeDirectory(dir.path + "/game/sub"));
  char resolved[PATH_MAX];
  ASSERT_NE(realpath(dir.path.c_str(), resolved), nullptr);
  const std::string top = resolved;
  const std::string longest(kLongestPath - 4, 'n');
  const struct {
    std::string folder;
    std::string archive;  // "" when none can be made
  } cases[] = {
      {"game", "game.pzk"},
      {"game/...", "game/....pzk"},
      // "." and ".." name a folder by where it is: the archive takes its name.
      {dir.path + "/game/.", top + "/game.pzk"},
      {dir.path + "/game/sub/..", top + "/game.pzk"},
      {"/.", ""},
      {longest, longest + ".pzk"},
      {longest + "n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    char target[kPathBufferSize];
    const bool made = MakeArchivePath(c.folder.c_str(), c.folder.size(), ".pzk", target);
    EXPECT_EQ(made, !c.archive.empty());
    if (made) {
      EXPECT_EQ(std::string(target), c.archive);
    }
  }
}

}  // namespace
