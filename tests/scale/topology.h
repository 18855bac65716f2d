// The servers of a test topology (started by the ctest fixtures under NAVLOOK_SCALE_DIR)
// and searches run through any one of them.
#pragma once

#include <string>
#include <vector>

#include "search/search_request.h"

namespace scale {

// The folder of one server: NAVLOOK_SCALE_DIR/TOPOLOGY[/NODE]. Aborts the test program
// when NAVLOOK_SCALE_DIR is not set.
std::string serverDir(const std::string& topology, const std::string& node = "");
std::string socketOf(const std::string& serverDir);

// Runs statements as root of that server; throws on failure.
std::string rootSql(const std::string& serverDir, const std::string& sql);
long long rootCount(const std::string& serverDir, const std::string& sql);

// Stops that server for good, as an administrator or a failure would.
void stopServer(const std::string& serverDir);

// The suite's reading user through "localhost", the row limit above every test's count.
TSearchRequest readerRequest();

// RunSearch with "localhost" reaching that server's socket: the client library reads
// MYSQL_UNIX_PORT once when it is loaded, so it is loaded again for every search.
std::vector<std::string> searchThrough(const std::string& serverDir, const TSearchRequest& request);

// The search at the row limits 0, 1, its count and its count + 1 through that server: each
// shows the count of the same search at every row, and its first lines in their order.
void expectLimitsAgreeWithEveryRow(const std::string& serverDir, TSearchRequest request,
                                   const std::string& label);

} // namespace scale
