// The search reads its result as the server sends it, yet lists what the stored result
// gives: the count of every matching row, then the rows up to the row limit in the
// server's order. Checked at several sizes and at the row limits around each count.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "db/mysql.h"
#include "db/mysqlclass.h"
#include "search/search_query.h"
#include "search/search_run.h"
#include "tests/reliability/private_server.h"
#include "tests/search/search_recording.h"

namespace {

constexpr int GeneratedRows = 30000;

class StreamedListing : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server = std::make_unique<reliability::PrivateServer>("streamed-listing");
        const std::string fill = std::string("'") + std::getenv("NAVLOOK_SOURCE_DIR") +
                                 "/scripts/generate-visits' '" + server->socket() + "' " +
                                 std::to_string(GeneratedRows) + " >/dev/null";
        ASSERT_EQ(std::system(fill.c_str()), 0);
        reliability::pointClientAt(server->socket());
    }
    static void TearDownTestSuite() {
        mysql::FreeClientLibrary();
        server.reset();
    }
    static inline std::unique_ptr<reliability::PrivateServer> server;
};

TSearchRequest request(const std::string& name, bool advanced = false) {
    TSearchRequest r;
    r.Host = "localhost";
    r.User = "orv";
    r.Password = "navlook-test";
    r.NameFilter = name;
    r.Advanced = advanced;
    return r;
}

// The lines as the session's stored result gives them, walked with Next.
std::vector<std::string> storedListing(const TSearchRequest& request, std::int32_t rowLimit) {
    TMySQLClass session(request.Host, request.User, request.Password, SearchDatabase, SearchPort);
    const TSearchQuery query = BuildSearchQuery(request, session);
    std::vector<std::string> lines = {ConnectedLine, FormatCountLine(session.Query(query.Text))};
    for (std::int32_t listed = 0; !session.Eof() && listed < rowLimit; ++listed, session.Next()) {
        TResultRow row;
        for (std::size_t c = 0; c < shownColumnCount(request.Advanced); ++c)
            row.values[c] = session.FieldViewOrNullByIndex(
                session.FieldIndex(std::string(ResultColumnNames[c])));
        lines.push_back(FormatResultLine(row, request.Advanced));
    }
    return lines;
}

TEST_F(StreamedListing, GivesTheStoredResultsLinesAtEachSizeAndRowLimit) {
    const TSearchRequest requests[] = {
        request("no such machine"), // no row
        request("LAB-05"),          // a fiftieth
        request("PC-", true),       // a sixth, advanced
        request(""),                // every row
    };
    for (const TSearchRequest& base : requests) {
        const std::vector<std::string> whole = storedListing(base, INT32_MAX);
        const auto rows = static_cast<std::int32_t>(whole.size() - 2);
        ASSERT_EQ(whole[1], FormatCountLine(rows)) << base.NameFilter;
        for (const std::int32_t limit : {0, 1, rows, rows + 1, INT32_MAX}) {
            TSearchRequest r = base;
            r.RowLimitText = std::to_string(limit);
            SearchRecording recording;
            const TSearchOutcome outcome = RunSearch(r, recording, recording.Notify());
            EXPECT_EQ(recording.events, storedListing(r, limit))
                << "'" << base.NameFilter << "', row limit " << limit;
            EXPECT_EQ(outcome.count, rows) << base.NameFilter;
        }
    }
}

} // namespace
