#include "test_server.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "tests/support/program_run.h"

namespace testsupport {

const TestServer& testServer() {
    static const TestServer server = [] {
        TestServer s;
        const char* dir = std::getenv("NAVLOOK_TEST_DB_DIR");
        if (dir == nullptr) {
            std::cerr << "NAVLOOK_TEST_DB_DIR is not set: run the suite through ctest\n";
            std::abort();
        }
        s.dir = dir;
        s.socket = s.dir + "/mysqld.sock";
        std::ifstream portFile(s.dir + "/port");
        if (!(portFile >> s.port)) {
            std::cerr << "the test server is not running in " << s.dir << "\n";
            std::abort();
        }
        return s;
    }();
    return server;
}

std::string rootSql(const std::string& socket, const std::string& sql) {
    std::string scriptName = temporaryFolder() + "/navlook-sql-XXXXXX";
    char* scriptPath = scriptName.data();
    int fd = mkstemp(scriptPath);
    if (fd < 0) throw std::runtime_error("cannot create a temporary file");
    {
        std::ofstream script(scriptPath, std::ios::binary);
        script << sql;
    }
    close(fd);
    std::string command =
        "mariadb --no-defaults --batch --skip-column-names --raw -uroot --socket='" + socket +
        "' < '" + scriptPath + "' 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        unlink(scriptPath);
        throw std::runtime_error("cannot run the mariadb client");
    }
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    int status = pclose(pipe);
    unlink(scriptPath);
    if (status != 0) throw std::runtime_error("mariadb client failed: " + output + "\nfor: " + sql);
    return output;
}

std::string adminSql(const std::string& sql) {
    return rootSql(testServer().socket, sql);
}

long long adminCount(const std::string& sql) {
    // Conversion stops at the newline: "42\n" gives 42, while empty output throws.
    return std::stoll(adminSql(sql));
}

const char* defaultClientLibrary() {
    return "libmariadb.so.3";
}

} // namespace testsupport
