// The floor of a search: only the client-library calls a search cannot do without
// (connect, run the statement, fetch every row), and no output. The result is stored
// whole first (mysql_store_result), or with --use-result read as the server sends it.
//   navlook-bench-floor HOST USER PASSWORD STATEMENT [--use-result] [--count]
// With --count it prints the number of rows fetched, for checking the data.
#include <cstdio>
#include <cstring>

#include "db/mysql.h"

int main(int argc, char** argv) {
    bool useResult = false, count = false, usage = argc < 5;
    for (int i = 5; i < argc; ++i) {
        if (std::strcmp(argv[i], "--use-result") == 0)
            useResult = true;
        else if (std::strcmp(argv[i], "--count") == 0)
            count = true;
        else
            usage = true;
    }
    if (usage) {
        std::fprintf(stderr,
                     "usage: navlook-bench-floor HOST USER PASSWORD STATEMENT [--use-result] "
                     "[--count]\n");
        return 2;
    }
    // Today's libraries lack a few of the old entry points; the floor needs none of them.
    mysql::LoadClientLibrary();
    for (const char* name : {"mysql_init", "mysql_real_connect", "mysql_real_query",
                             useResult ? "mysql_use_result" : "mysql_store_result",
                             "mysql_fetch_row", "mysql_free_result", "mysql_close"}) {
        if (!mysql::ClientEntryPointPresent(name)) {
            std::fprintf(stderr, "navlook-bench-floor: client library not loaded\n");
            return 1;
        }
    }
    MYSQL* handle = mysql::mysql_init(nullptr);
    if (handle == nullptr || mysql::mysql_real_connect(handle, argv[1], argv[2], argv[3], "ie",
                                                       3306, nullptr, 0) == nullptr) {
        std::fprintf(stderr, "navlook-bench-floor: cannot connect\n");
        return 1;
    }
    const char* statement = argv[4];
    if (mysql::mysql_real_query(handle, statement, std::strlen(statement)) != 0) {
        std::fprintf(stderr, "navlook-bench-floor: statement failed\n");
        return 1;
    }
    MYSQL_RES* result =
        useResult ? mysql::mysql_use_result(handle) : mysql::mysql_store_result(handle);
    if (result == nullptr) {
        std::fprintf(stderr, "navlook-bench-floor: no result\n");
        return 1;
    }
    unsigned long long rows = 0;
    while (mysql::mysql_fetch_row(result) != nullptr)
        ++rows;
    const bool broken = mysql::mysql_errno(handle) != 0;
    mysql::mysql_free_result(result);
    mysql::mysql_close(handle);
    mysql::FreeClientLibrary();
    if (broken) {
        std::fprintf(stderr, "navlook-bench-floor: the result broke off\n");
        return 1;
    }
    if (count) std::printf("%llu\n", rows);
    return 0;
}
