// The private MariaDB server that the suite shares (started by the ctest fixture).
#pragma once

#include <string>

namespace testsupport {

struct TestServer {
    std::string dir;    // the server's folder
    std::string socket; // its Unix socket; MYSQL_UNIX_PORT points here too
    int port = 0;       // its TCP port on 127.0.0.1 (3306 when that was free)
    std::string host = "127.0.0.1";
    std::string user = "orv"; // may only read ie.*
    std::string password = "navlook-test";
    std::string adminUser = "navlook_admin";
    std::string adminPassword = "navlook-admin";
};

// Reads NAVLOOK_TEST_DB_DIR; aborts the test program when the server is not there.
const TestServer& testServer();

// Runs statements as root of the server on that socket through the mariadb command-line
// client and returns its batch output (tab-separated, no column names). Throws on failure.
std::string rootSql(const std::string& socket, const std::string& sql);

// rootSql on the shared server.
std::string adminSql(const std::string& sql);

// The number of rows a query (as root) gives, read from its single-value output.
long long adminCount(const std::string& sql);

// The system's default client library file, as the binding opens it.
const char* defaultClientLibrary();

} // namespace testsupport
