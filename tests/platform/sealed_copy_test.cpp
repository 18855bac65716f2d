// The sealed copy of a file that a client library is given in the file's place.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/sealed_copy.h"
#include "tests/support/program_run.h"

namespace {

// Checks that platform::SealedCopy::of keeps a file's bytes under a path of its own, whatever
// happens to the source. One test rewrites and deletes the source, then tries to change the copy,
// reading it back after each step. The other passes paths that are no readable regular file and
// compares the reason given.
std::string contentOf(const std::string& path) {
    std::ostringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

class SealedCopy : public ::testing::Test {
  protected:
    void SetUp() override { FDir = testsupport::makeTempFolder("navlook-sealed"); }
    void TearDown() override { std::system(("rm -rf " + FDir).c_str()); }
    std::string FDir;
};

TEST_F(SealedCopy, KeepsTheBytesReadOnceAndCannotBeWritten) {
    const std::string path = FDir + "/key.pem";
    std::ofstream(path) << "the bytes checked";
    std::string why;
    std::optional<platform::SealedCopy> copy = platform::SealedCopy::of(path, why);
    ASSERT_TRUE(copy) << why;
    // Rewrites the same file in place, so a copy that merely held the source open would show the
    // new bytes.
    std::ofstream(path, std::ios::trunc) << "other bytes";
    EXPECT_EQ(contentOf(copy->path()), "the bytes checked");
    std::remove(path.c_str());
    EXPECT_EQ(contentOf(copy->path()), "the bytes checked");
    // Through its path, as another process of the user's could open it.
    const int fd = open(copy->path().c_str(), O_WRONLY);
    // A refused open is accepted as well; if it succeeds, writing and truncating must both fail.
    if (fd >= 0) {
        EXPECT_LT(write(fd, "x", 1), 0);
        EXPECT_EQ(errno, EPERM);
        EXPECT_NE(ftruncate(fd, 0), 0);
        close(fd);
    }
    EXPECT_EQ(contentOf(copy->path()), "the bytes checked");
}

TEST_F(SealedCopy, FileThatCannotBeReadAsARegularFileGivesWhy) {
    // Nothing writes to this FIFO, so a plain blocking open for reading would hang.
    ASSERT_EQ(mkfifo((FDir + "/fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink((FDir + "/nothing").c_str(), (FDir + "/dangling").c_str()), 0);
    const struct {
        const char* name;
        const char* why;
    } cases[] = {{"fifo", "not a regular file"},
                 {".", "not a regular file"},
                 {"missing", "No such file or directory"},
                 {"dangling", "No such file or directory"}};
    for (const auto& c : cases) {
        // Fresh for each case, so an earlier reason cannot satisfy a later check.
        std::string why;
        EXPECT_FALSE(platform::SealedCopy::of(FDir + "/" + c.name, why)) << c.name;
        EXPECT_EQ(why, c.why) << c.name;
    }
}

} // namespace
