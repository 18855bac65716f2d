// The floor of a search: only the client-library calls a search cannot do without
// (connect, run the statement, store the whole result, fetch every row), and no output.
//   navlook-bench-floor HOST USER PASSWORD STATEMENT [--count]
// With --count it prints the number of rows fetched, for checking the data.
#include <cstdio>
#include <cstring>

#include "db/mysql.h"

int main(int argc, char** argv) {
    if (argc != 5 && !(argc == 6 && std::strcmp(argv[5], "--count") == 0)) {
        std::fprintf(stderr, "usage: navlook-bench-floor HOST USER PASSWORD STATEMENT [--count]\n");
        return 2;
    }
    // Today's libraries lack a few of the old entry points; the floor needs none of them.
    mysql::LoadClientLibrary();
    if (!mysql::ClientEntryPointPresent("mysql_init") || !mysql::ClientEntryPointPresent("mysql_real_connect") ||
        !mysql::ClientEntryPointPresent("mysql_real_query") || !mysql::ClientEntryPointPresent("mysql_store_result") ||
        !mysql::ClientEntryPointPresent("mysql_fetch_row") || !mysql::ClientEntryPointPresent("mysql_free_result") ||
        !mysql::ClientEntryPointPresent("mysql_close")) {
        std::fprintf(stderr, "navlook-bench-floor: client library not loaded\n");
        return 1;
    }
    MYSQL* handle = mysql::mysql_init(nullptr);
    if (handle == nullptr ||
        mysql::mysql_real_connect(handle, argv[1], argv[2], argv[3], "ie", 3306, nullptr, 0) == nullptr) {
        std::fprintf(stderr, "navlook-bench-floor: cannot connect\n");
        return 1;
    }
    const char* statement = argv[4];
    if (mysql::mysql_real_query(handle, statement, std::strlen(statement)) != 0) {
        std::fprintf(stderr, "navlook-bench-floor: statement failed\n");
        return 1;
    }
    MYSQL_RES* result = mysql::mysql_store_result(handle);
    if (result == nullptr) {
        std::fprintf(stderr, "navlook-bench-floor: no result\n");
        return 1;
    }
    unsigned long long rows = 0;
    while (mysql::mysql_fetch_row(result) != nullptr) ++rows;
    mysql::mysql_free_result(result);
    mysql::mysql_close(handle);
    mysql::FreeClientLibrary();
    if (argc == 6) std::printf("%llu\n", rows);
    return 0;
}
