/*
 * Checks a file stream that leaves its target as it was until Commit puts the written bytes in
 * place. Destroying the stream uncommitted discards them, so the tests close it in an inner block
 * before looking at the folder. Links, file permissions and a folder that does not exist are
 * covered too.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/rtl/AtomicFile.h"
#include "platform/rtl/Exceptions.h"
#include "tests/TestSupport.h"

namespace {

// Counts the folder's entries, so a leftover working file shows up as a second one.
std::size_t FilesIn(const TTempDir& dir) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir.Path()), {}));
}

TEST(AtomicFile, ReplacesTheTargetOnlyOnCommit) {
  TTempDir dir;
  WriteFileBytes(dir.File("out.csv"), "old");
  ::chmod(dir.File("out.csv").c_str(), 0640);
  {
    TAtomicFileStream f(dir.File("out.csv"));
    f.WriteBuffer("new!", 4);
    EXPECT_EQ(ReadFileBytes(dir.File("out.csv")), "old");  // not yet
    f.Commit();
  }
  EXPECT_EQ(ReadFileBytes(dir.File("out.csv")), "new!");
  struct stat st {};
  ::stat(dir.File("out.csv").c_str(), &st);
  // The new content keeps the old file's permission bits.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(FilesIn(dir), 1u);
}

TEST(AtomicFile, WithoutCommitNothingChangesAndNothingStays) {
  TTempDir dir;
  WriteFileBytes(dir.File("out.csv"), "old");
  {
    TAtomicFileStream f(dir.File("out.csv"));
    f.WriteBuffer("half", 4);
  }
  EXPECT_EQ(ReadFileBytes(dir.File("out.csv")), "old");
  EXPECT_EQ(FilesIn(dir), 1u);
  {
    TAtomicFileStream f(dir.File("fresh.txt"));
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("fresh.txt")));
}

// The link itself must survive: the commit replaces the file it points to.
TEST(AtomicFile, ThroughALinkTheLinkedFileIsReplaced) {
  TTempDir dir;
  WriteFileBytes(dir.File("real"), "old");
  std::filesystem::create_symlink(dir.File("real"), dir.File("link"));
  TAtomicFileStream f(dir.File("link"));
  f.WriteBuffer("new", 3);
  f.Commit();
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link")));
  EXPECT_EQ(ReadFileBytes(dir.File("real")), "new");
}

TEST(AtomicFile, AFolderThatCannotTakeTheFileRaisesWithTheName) {
  try {
    TAtomicFileStream f("/nonexistent-folder/out.csv");
    // Reached only if the constructor did not raise; the error must come before anything is
    // written.
    FAIL();
  } catch (const EFCreateError& e) {
    EXPECT_NE(e.Message().find("Cannot create file \"/nonexistent-folder/out.csv\""), std::string::npos);
  }
}

}  // namespace
