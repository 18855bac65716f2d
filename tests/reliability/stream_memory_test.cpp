// The search keeps only what it lists, whatever the number of matches: a default search
// over a million rows ends with the right count in every format with its address space
// bounded to 200 MiB, where the whole result alone would take about as much again. The
// lines that the lines format holds until the listing's end wait in a temporary file, so
// every row fits in far less; where no temporary file can be had and the lines do not fit
// in memory, the search fails as it does for any other reason, never the process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "tests/reliability/private_server.h"
#include "tests/support/program_run.h"

using namespace reliability;

namespace {

constexpr int Rows = 1000000;
constexpr unsigned long long AddressSpaceBytes = 200ull << 20;
// Too small for a million kept lines (about 105 MiB), ample for the program itself.
constexpr unsigned long long TooSmallForEveryLine = 60ull << 20;

struct TBoundedCase {
    std::string format;
    std::string rows; // empty for the default limit
    unsigned long long addressSpace;
    int status;
    std::string count;
    std::string temporaryFolder = ""; // TMPDIR; empty: the usual one
};

TEST(StreamMemory, AMillionRowsInABoundedAddressSpace) {
#ifdef NAVLOOK_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve terabytes of address space for their shadow";
#endif
    PrivateServer server("stream-memory");
    const std::string fill = std::string("'") + std::getenv("NAVLOOK_SOURCE_DIR") +
                             "/scripts/generate-visits' '" + server.socket() + "' " +
                             std::to_string(Rows) + " >/dev/null";
    ASSERT_EQ(std::system(fill.c_str()), 0);

    const std::string folder = testsupport::makeTempFolder("navlook-stream-memory");
    const std::string count = "查询结果：" + std::to_string(Rows) + " 条\n";
    const std::string failed = "查询结果：-1 条\n";
    const TBoundedCase cases[] = {
        {"lines", "", AddressSpaceBytes, 0, count},
        {"tsv", "", AddressSpaceBytes, 0, count},
        {"csv", "", AddressSpaceBytes, 0, count},
        {"json", "", AddressSpaceBytes, 0, count},
        {"lines", "all", TooSmallForEveryLine, 0, count},
        {"lines", "all", TooSmallForEveryLine, 1, failed, "/nonexistent"},
    };
    for (const TBoundedCase& c : cases) {
        const std::string label =
            c.format + " rows '" + c.rows + "'" + (c.temporaryFolder.empty() ? "" : " no spool");
        testsupport::RunSetup setup;
        setup.args = {"--host",           "localhost", "--user", "orv",
                      "--password-stdin", "--format",  c.format};
        if (!c.rows.empty()) setup.args.insert(setup.args.end(), {"--rows", c.rows});
        setup.input = "navlook-test\n";
        setup.env = {"MYSQL_UNIX_PORT=" + server.socket()};
        if (!c.temporaryFolder.empty()) setup.env.push_back("TMPDIR=" + c.temporaryFolder);
        setup.addressSpaceLimit = c.addressSpace;
        const testsupport::RunResult r = testsupport::runProgram("navlook-search", setup, folder);
        EXPECT_EQ(r.signal, 0) << label << ": " << r.err;
        EXPECT_EQ(r.status, c.status) << label << ": " << r.err;
        const std::string& text = c.format == "lines" ? r.out : r.err;
        EXPECT_NE(text.find(c.count), std::string::npos) << label << ": " << text.substr(0, 200);
        if (c.format == "lines" && c.status == 0) {
            EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'),
                      2 + (c.rows.empty() ? 1000 : Rows))
                << label;
        }
        if (c.status == 0) continue;
        EXPECT_EQ(r.out, "连接成功\n" + failed) << label; // no line of the failed listing
        EXPECT_NE(r.err.find("outgrew the memory available"), std::string::npos) << label;
    }
    // A reader that leaves after the first record: the search cuts the stream, which the
    // library would otherwise read to its end to skip it, and ends at once.
    testsupport::RunSetup setup;
    setup.args = {"--host", "localhost", "--user",   "orv", "--password-stdin",
                  "--rows", "all",       "--format", "tsv"};
    setup.input = "navlook-test\n";
    setup.env = {"MYSQL_UNIX_PORT=" + server.socket()};
    setup.out = testsupport::Stream::firstLine;
    const testsupport::RunResult r = testsupport::runProgram("navlook-search", setup, folder);
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(failed), std::string::npos) << r.err;
    testsupport::removeFolder(folder);
}

} // namespace
