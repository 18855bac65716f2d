// The search keeps only what it lists, whatever the number of matches: a default search
// over a million rows ends with the right count in every format with its address space
// bounded to 200 MiB, where the whole result alone would take about as much again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "tests/reliability/private_server.h"
#include "tests/support/program_run.h"

using namespace reliability;

namespace {

constexpr int Rows = 1000000;
constexpr unsigned long long AddressSpaceBytes = 200ull << 20;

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
    for (const std::string format : {"lines", "tsv", "csv", "json"}) {
        testsupport::TRunSetup setup;
        setup.args = {"--host",           "localhost", "--user", "orv",
                      "--password-stdin", "--format",  format};
        setup.input = "navlook-test\n";
        setup.env = {"MYSQL_UNIX_PORT=" + server.socket()};
        setup.addressSpaceLimit = AddressSpaceBytes;
        const testsupport::TRunResult r = testsupport::runProgram("navlook-search", setup, folder);
        EXPECT_EQ(r.status, 0) << format;
        const std::string& text = format == "lines" ? r.out : r.err;
        EXPECT_NE(text.find(count), std::string::npos) << format << ": " << text.substr(0, 200);
    }
    testsupport::removeFolder(folder);
}

} // namespace
