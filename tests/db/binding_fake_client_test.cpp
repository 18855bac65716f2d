// The client library binding against our own fake libraries: statuses, which entry
// points are present, and the release of one library before the next is opened.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "db/mysql.h"
#include "tests/db/fake_client/fake_client.h"
#include "tests/support/program_run.h"

namespace {

// The list of entry points applies the macro it is given to each of its names. This one turns a
// name into a string and a comma, so the vector follows the list without being kept by hand.
#define NAVLOOK_ENTRY_POINT_NAME(name) #name,
const std::vector<std::string> AllEntryPointNames = {
    NAVLOOK_CLIENT_ENTRY_POINTS(NAVLOOK_ENTRY_POINT_NAME)};
#undef NAVLOOK_ENTRY_POINT_NAME

const char* const MissingPath = "/nonexistent/navlook/libfakeclient.so";
// A file that is there and is no shared library: this test's own source.
const char* const NotALibraryPath = NAVLOOK_BINDING_TEST_SOURCE;

class Binding : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = testsupport::temporaryFolder() + "/navlook-fake-events-XXXXXX";
        char* path = pattern.data();
        int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        close(fd);
        FEventsPath = path;
        setenv("FAKE_CLIENT_EVENTS", path, 1);
    }
    void TearDown() override {
        mysql::FreeClientLibrary();
        unsetenv("FAKE_CLIENT_EVENTS");
        std::remove(FEventsPath.c_str());
    }

    // What the fake libraries reported from their constructors and destructors.
    std::vector<std::string> events() const {
        std::ifstream file(FEventsPath);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }

    // Not only unusable: no pointer into a released library survives it.
    static void expectEveryVariableNull() {
#define NAVLOOK_EXPECT_NULL(name) EXPECT_EQ(mysql::name, nullptr) << #name;
        NAVLOOK_CLIENT_ENTRY_POINTS(NAVLOOK_EXPECT_NULL)
#undef NAVLOOK_EXPECT_NULL
    }

    // Asks both forms of ClientEntryPointPresent: by name for the whole list, and by variable for
    // three samples.
    static void expectNothingPresent() {
        for (const std::string& name : AllEntryPointNames)
            EXPECT_FALSE(mysql::ClientEntryPointPresent(name)) << name;
        EXPECT_FALSE(mysql::ClientEntryPointPresent(mysql::mysql_init));
        EXPECT_FALSE(mysql::ClientEntryPointPresent(mysql::mysql_ping));
        EXPECT_FALSE(mysql::ClientEntryPointPresent(mysql::mysql_thread_safe));
    }

    std::string FEventsPath;
};

struct LoadCase {
    const char* label;
    const char* path;
    mysql::TClientLibraryStatus status;
    const char* absent; // the one name the library lacks, if it opens at all
    // What the report says after the name asked for.
    const char* report;
};

class LoadStatus : public Binding, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadStatus, ReportsTheOutcomeAndWhichEntryPointsArePresent) {
    const LoadCase& c = GetParam();
    const mysql::TClientLibraryStatus status = mysql::LoadClientLibrary(c.path);
    EXPECT_EQ(status, c.status);
    EXPECT_NE(status, mysql::clsNotLoaded);
    EXPECT_EQ(mysql::ClientLibraryStatus, c.status);
    const bool opened = c.status != mysql::clsMissing;
    EXPECT_EQ(mysql::ClientLibraryHandle != nullptr, opened);
    for (const std::string& name : AllEntryPointNames)
        EXPECT_EQ(mysql::ClientEntryPointPresent(name),
                  opened && name != (c.absent ? c.absent : ""))
            << name;
    EXPECT_FALSE(mysql::ClientEntryPointPresent("mysql_no_such_entry_point"));
    // The same answers by variable.
    EXPECT_EQ(mysql::ClientEntryPointPresent(mysql::mysql_ping),
              opened && std::string(c.absent ? c.absent : "") != "mysql_ping");
    EXPECT_EQ(mysql::ClientEntryPointPresent(mysql::myodbc_remove_escape),
              opened && std::string(c.absent ? c.absent : "") != "myodbc_remove_escape");
    EXPECT_EQ(mysql::ClientEntryPointPresent(mysql::mysql_real_connect), opened);
    EXPECT_EQ(mysql::ClientLibraryReport(), c.path + std::string(c.report));
}

INSTANTIATE_TEST_SUITE_P(
    Variants, LoadStatus,
    ::testing::Values(
        LoadCase{"MissingFile", MissingPath, mysql::clsMissing, nullptr,
                 ": missing (cannot open shared object file: No such file or directory)"},
        LoadCase{"MissingBareName", "libnavlook-no-such-client.so.3", mysql::clsMissing, nullptr,
                 ": missing (cannot open shared object file: No such file or directory)"},
        LoadCase{"NotALibrary", NotALibraryPath, mysql::clsMissing, nullptr,
                 ": missing (invalid ELF header)"},
        // The loader would open the program itself for an empty name.
        LoadCase{"EmptyName", "", mysql::clsMissing, nullptr,
                 ": missing (an empty name names no library file)"},
        LoadCase{"Complete", fakeclient::CompletePath, mysql::clsReady, nullptr, ": ready"},
        LoadCase{"WithoutRemoveEscape", fakeclient::WithoutRemoveEscapePath, mysql::clsIncomplete,
                 "myodbc_remove_escape", ": incomplete, without myodbc_remove_escape"},
        LoadCase{"WithoutPing", fakeclient::WithoutPingPath, mysql::clsIncomplete, "mysql_ping",
                 ": incomplete, without mysql_ping"}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return info.param.label; });

TEST_F(Binding, FreeReleasesEverythingAndTwiceIsHarmless) {
    ASSERT_EQ(mysql::LoadClientLibrary(fakeclient::CompletePath), mysql::clsReady);
    // The second round frees with nothing loaded. The events below still hold a single close.
    for (int i = 0; i < 2; ++i) {
        mysql::FreeClientLibrary();
        EXPECT_EQ(mysql::ClientLibraryStatus, mysql::clsNotLoaded);
        EXPECT_EQ(mysql::ClientLibraryHandle, nullptr);
        expectNothingPresent();
        expectEveryVariableNull();
    }
    EXPECT_EQ(events(), (std::vector<std::string>{"open complete", "close complete"}));
}

TEST_F(Binding, FreeAfterAFailedLoadReturnsToNotLoaded) {
    ASSERT_EQ(mysql::LoadClientLibrary(MissingPath), mysql::clsMissing);
    mysql::FreeClientLibrary();
    EXPECT_EQ(mysql::ClientLibraryStatus, mysql::clsNotLoaded);
    // The reason was the failed load's, which is over.
    EXPECT_EQ(mysql::ClientLibraryReport(), std::string(MissingPath) + ": missing");
}

TEST_F(Binding, ReloadReleasesTheFirstLibraryBeforeOpeningTheSecond) {
    ASSERT_EQ(mysql::LoadClientLibrary(fakeclient::CompletePath), mysql::clsReady);
    ASSERT_TRUE(mysql::ClientEntryPointPresent(mysql::mysql_ping));
    // No call to FreeClientLibrary comes before this: the load itself has to release the first
    // library.
    EXPECT_EQ(mysql::LoadClientLibrary(fakeclient::WithoutPingPath), mysql::clsIncomplete);
    // The second library lacks the name that the first one had.
    EXPECT_FALSE(mysql::ClientEntryPointPresent(mysql::mysql_ping));
    EXPECT_FALSE(mysql::ClientEntryPointPresent("mysql_ping"));
    EXPECT_TRUE(mysql::ClientEntryPointPresent(mysql::mysql_init));
    mysql::FreeClientLibrary();
    // The order is the proof: "close complete" stands before "open no_ping", so the two libraries
    // were never open together.
    EXPECT_EQ(events(), (std::vector<std::string>{"open complete", "close complete", "open no_ping",
                                                  "close no_ping"}));
}

// A load that fails does not bring back the library before it, which was already closed by then.
TEST_F(Binding, FailedLoadAfterALibraryLeavesNoEntryPointPresent) {
    ASSERT_EQ(mysql::LoadClientLibrary(fakeclient::CompletePath), mysql::clsReady);
    EXPECT_EQ(mysql::LoadClientLibrary(MissingPath), mysql::clsMissing);
    EXPECT_EQ(mysql::ClientLibraryHandle, nullptr);
    expectNothingPresent();
    expectEveryVariableNull();
    EXPECT_EQ(events(), (std::vector<std::string>{"open complete", "close complete"}));
}

} // namespace
