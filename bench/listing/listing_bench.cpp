// How the cost of listing a stored result grows with its rows: the session's walk through
// Next with FieldByName of the five columns, against the same walk with a seek by row
// number before every fetch (how the cursor used to move).
//   navlook-bench-listing [--socket PATH] [--sizes N,...] [--seek-sizes N,...] [--runs N]
// Without --socket it starts a private server of its own, fills ie.ielog with generated
// visits for the largest size and stops the server at the end (also on Ctrl-C). With
// --socket it uses that server as it is; ie.ielog must hold enough rows. The seek walk is
// quadratic, so it runs at smaller sizes of its own (an empty list skips it).
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "db/mysql.h"
#include "db/mysqlclass.h"

namespace {

using Clock = std::chrono::steady_clock;

volatile std::sig_atomic_t interrupted = 0;
extern "C" void interrupt(int) {
    interrupted = 1;
}

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

const char* const Columns[] = {"time", "name", "url", "ip", "mac"};

std::string statementFor(long long rows) {
    return "select time, name, url, ip, mac from ielog order by id limit " + std::to_string(rows) +
           ";";
}

bool run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// A server of the benchmark's own, stopped whatever happens after it started.
class PrivateServer {
  public:
    bool start(long long rows) {
        char folder[] = "/tmp/navlook-bench-listing.XXXXXX";
        if (mkdtemp(folder) == nullptr) return false;
        FDir = std::string(folder) + "/db";
        const std::string source = NAVLOOK_SOURCE_DIR;
        if (!run("'" + source + "/tests/server/testdb' start '" + FDir + "' '" + source +
                 "/tests/server/fixture.sql' >/dev/null"))
            return false;
        return run("'" + source + "/scripts/generate-visits' '" + socket() + "' " +
                   std::to_string(rows));
    }
    ~PrivateServer() {
        if (FDir.empty()) return;
        run("'" NAVLOOK_SOURCE_DIR "/tests/server/testdb' stop '" + FDir + "'");
        rmdir(FDir.substr(0, FDir.rfind('/')).c_str());
    }
    std::string socket() const { return FDir + "/mysqld.sock"; }

  private:
    std::string FDir;
};

struct WalkTimes {
    double store = 0; // Query: statement, transfer, stored result
    double walk = 0;  // the cursor over the stored rows, five columns read per row
    long long rows = 0;
    std::size_t bytes = 0;
    std::int32_t count = -1; // what Query gave
};

WalkTimes nextWalk(long long rows) {
    WalkTimes t;
    TMySQLClass session("localhost", "orv", "navlook-test", "ie", 3306);
    if (!session.Connected()) return t;
    Clock::time_point start = Clock::now();
    t.count = session.Query(statementFor(rows));
    t.store = millisecondsSince(start);
    if (t.count != rows) return t;
    start = Clock::now();
    while (!session.Eof() && !interrupted) {
        for (const char* column : Columns)
            t.bytes += session.FieldByName(column).size();
        ++t.rows;
        session.Next();
    }
    t.walk = millisecondsSince(start);
    return t;
}

// The old cursor: a seek by row number before every fetch, straight through the binding.
WalkTimes seekWalk(long long rows) {
    WalkTimes t;
    MYSQL* handle = mysql::mysql_init(nullptr);
    if (handle == nullptr) return t;
    if (mysql::mysql_real_connect(handle, "localhost", "orv", "navlook-test", "ie", 3306, nullptr,
                                  0) != nullptr) {
        const std::string statement = statementFor(rows);
        Clock::time_point start = Clock::now();
        MYSQL_RES* result = nullptr;
        if (mysql::mysql_real_query(handle, statement.data(), statement.size()) == 0)
            result = mysql::mysql_store_result(handle);
        t.store = millisecondsSince(start);
        if (result != nullptr) {
            const long long count = static_cast<long long>(mysql::mysql_num_rows(result));
            start = Clock::now();
            for (long long row = 0; row < count && !interrupted; ++row) {
                mysql::mysql_data_seek(result, static_cast<unsigned long long>(row));
                MYSQL_ROW values = mysql::mysql_fetch_row(result);
                if (values == nullptr) break;
                for (int column = 0; column < 5; ++column)
                    if (values[column] != nullptr) t.bytes += std::strlen(values[column]);
                ++t.rows;
            }
            t.walk = millisecondsSince(start);
            mysql::mysql_free_result(result);
        }
    }
    mysql::mysql_close(handle);
    return t;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int usage() {
    std::fprintf(stderr, "usage: navlook-bench-listing [--socket PATH] [--sizes N,...] "
                         "[--seek-sizes N,...] [--runs N]\n");
    return 2;
}

// A comma-separated list of positive numbers; false when it is not one.
bool parseSizes(const char* text, std::vector<long long>& sizes) {
    sizes.clear();
    for (const char* p = text; *p;) {
        char* end = nullptr;
        const long long n = std::strtoll(p, &end, 10);
        if (end == p || n <= 0 || (*end != ',' && *end != '\0')) return false;
        sizes.push_back(n);
        p = *end == ',' ? end + 1 : end;
    }
    return true;
}

void printGrowth(const char* walk, const std::vector<long long>& sizes,
                 const std::vector<double>& milliseconds) {
    if (sizes.size() < 2) return;
    std::printf("%s: %lld rows took %.2f times as long as %lld rows (%.0f times the rows)\n", walk,
                sizes.back(), milliseconds.back() / milliseconds.front(), sizes.front(),
                static_cast<double>(sizes.back()) / static_cast<double>(sizes.front()));
}

} // namespace

int main(int argc, char** argv) {
    std::string socket;
    std::vector<long long> sizes = {50000, 100000, 200000};
    std::vector<long long> seekSizes = {12500, 25000, 50000};
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--socket" && i + 1 < argc) {
            socket = argv[++i];
        } else if (arg == "--sizes" && i + 1 < argc) {
            if (!parseSizes(argv[++i], sizes) || sizes.empty()) return usage();
        } else if (arg == "--seek-sizes" && i + 1 < argc) {
            if (!parseSizes(argv[++i], seekSizes)) return usage();
        } else if (arg == "--runs" && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
            if (runs < 1) return usage();
        } else {
            return usage();
        }
    }
    long long largest = *std::max_element(sizes.begin(), sizes.end());
    for (long long n : seekSizes)
        largest = std::max(largest, n);

    std::signal(SIGINT, interrupt);
    std::signal(SIGTERM, interrupt);
    PrivateServer server;
    if (socket.empty()) {
        std::fprintf(stderr, "starting a private server with %lld generated visits\n", largest);
        if (!server.start(largest)) {
            std::fprintf(stderr, "navlook-bench-listing: cannot start the private server\n");
            return 1;
        }
        socket = server.socket();
    }
    // The host "localhost" reaches the server through this socket; the library reads it
    // when it starts, so before the first connection.
    setenv("MYSQL_UNIX_PORT", socket.c_str(), 1);
    if (mysql::LoadClientLibrary() == mysql::clsMissing) {
        std::fprintf(stderr, "navlook-bench-listing: client library not found\n");
        return 1;
    }
    int status = 0;

    std::printf("Next walk (FieldByName of five columns per row), median of %d runs after a "
                "warm-up\n\n| rows | Query (store) ms | walk ms | ns per row |\n"
                "|---:|---:|---:|---:|\n",
                runs);
    std::vector<double> nextTimes;
    for (long long rows : sizes) {
        nextWalk(rows); // warm-up: the server's caches and the client's allocator
        std::vector<double> stores, walks;
        for (int r = 0; r < runs && status == 0; ++r) {
            const WalkTimes t = nextWalk(rows);
            if (t.rows != rows) {
                std::fprintf(stderr,
                             "navlook-bench-listing: wanted %lld rows, the query gave %d and the "
                             "walk listed %lld (too few rows in ie.ielog?)\n",
                             rows, t.count, t.rows);
                status = 1;
            }
            stores.push_back(t.store);
            walks.push_back(t.walk);
        }
        if (status != 0) break;
        nextTimes.push_back(median(walks));
        std::printf("| %lld | %.1f | %.1f | %.0f |\n", rows, median(stores), nextTimes.back(),
                    nextTimes.back() * 1e6 / static_cast<double>(rows));
        std::fflush(stdout);
    }

    std::vector<double> seekTimes;
    if (status == 0 && !seekSizes.empty()) {
        std::printf("\nSeek by row number before every fetch (the old cursor), one run each\n\n"
                    "| rows | walk ms | ns per row |\n|---:|---:|---:|\n");
        for (long long rows : seekSizes) {
            const WalkTimes t = seekWalk(rows);
            if (t.rows != rows) {
                std::fprintf(stderr, "navlook-bench-listing: listed %lld of %lld rows\n", t.rows,
                             rows);
                status = 1;
                break;
            }
            seekTimes.push_back(t.walk);
            std::printf("| %lld | %.0f | %.0f |\n", rows, t.walk,
                        t.walk * 1e6 / static_cast<double>(rows));
            std::fflush(stdout);
        }
    }
    if (status == 0) {
        std::printf("\n");
        printGrowth("Next walk", sizes, nextTimes);
        printGrowth("Seek walk", seekSizes, seekTimes);
    }
    mysql::FreeClientLibrary();
    return status;
}
