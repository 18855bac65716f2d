/*
 * Maps a topology and node to a server folder, from which the socket for root's statements and for
 * searches is derived. Searches change the process environment and the loaded client library, so
 * they must run one at a time.
 */
#include "topology.h"

#include <cstdlib>
#include <iostream>
#include <stdexcept>

#include "db/mysql.h"
#include "search/search_run.h"
#include "tests/search/search_recording.h"
#include "tests/support/test_server.h"

namespace scale {

std::string serverDir(const std::string& topology, const std::string& node) {
    const char* root = std::getenv("NAVLOOK_SCALE_DIR");
    if (root == nullptr) {
        std::cerr << "NAVLOOK_SCALE_DIR is not set: run the suite through ctest\n";
        std::abort();
    }
    // ("cluster", "node2") gives root/cluster/node2, and ("single") gives root/single.
    return std::string(root) + "/" + topology + (node.empty() ? "" : "/" + node);
}

std::string socketOf(const std::string& serverDir) {
    return serverDir + "/mysqld.sock";
}

std::string rootSql(const std::string& serverDir, const std::string& sql) {
    return testsupport::rootSql(socketOf(serverDir), sql);
}

long long rootCount(const std::string& serverDir, const std::string& sql) {
    // The statement must yield a number first, as stoll throws on text without one.
    return std::stoll(rootSql(serverDir, sql));
}

void stopServer(const std::string& serverDir) {
    const std::string command =
        std::string(NAVLOOK_SOURCE_ROOT) + "/tests/server/testdb stop '" + serverDir + "'";
    // Throwing keeps a test from going on as if the server were down.
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

TSearchRequest readerRequest() {
    TSearchRequest r;
    r.Host = "localhost";
    r.User = "orv";
    r.Password = "navlook-test";
    r.RowLimitText = "100000";
    return r;
}

std::vector<std::string> searchThrough(const std::string& serverDir,
                                       const TSearchRequest& request) {
    mysql::FreeClientLibrary();
    // The 1 overwrites the socket left by the previous search.
    setenv("MYSQL_UNIX_PORT", socketOf(serverDir).c_str(), 1);
    mysql::LoadClientLibrary(testsupport::defaultClientLibrary());
    SearchRecording recording;
    RunSearch(request, recording, recording.Notify());
    mysql::FreeClientLibrary();
    return recording.events;
}

} // namespace scale
