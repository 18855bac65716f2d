// The test side of our fake client library: loads one variant through the binding and
// drives its script through the control functions that every variant exports.
#pragma once

#include <string>
#include <vector>

namespace fakeclient {

// The variants' files, as the build placed them.
inline const char* const CompletePath = FAKE_CLIENT_COMPLETE;
inline const char* const WithoutRemoveEscapePath = FAKE_CLIENT_NO_REMOVE_ESCAPE;
inline const char* const WithoutPingPath = FAKE_CLIENT_NO_PING;
// The complete library with one of the session's required entry points hidden.
std::string withoutPath(const std::string& entryPoint);

class FakeClient {
  public:
    // Loads the file with LoadClientLibrary; the test fails when it is not one of ours.
    explicit FakeClient(const char* path);
    // Releases the library (FreeClientLibrary); every session must be gone by then.
    ~FakeClient();

    FakeClient(const FakeClient&) = delete;
    FakeClient& operator=(const FakeClient&) = delete;

    // Keys: connect, real_query, store_result_null, errno, field_count, affected_rows,
    // escape_answer, synthetic_rows (a result of that many rows, one column "n"),
    // server_charset (1: the server reads gbk until a SET NAMES, 2: whatever is sent).
    void set(const char* key, unsigned long long value);
    // One character per coming ping, '0' for success; the last one repeats.
    void pings(const char* answers);
    // cells: row by row; a null pointer is an SQL NULL. Both arrays must outlive the result.
    void result(const std::vector<const char*>& names, unsigned long long rows,
                const char* const* cells);

    // Every interface call since the load or the last clearCalls, one entry each.
    std::vector<std::string> calls() const;
    // Only the calls whose entry starts with the prefix.
    std::vector<std::string> calls(const std::string& prefix) const;
    // All calls but those whose entry starts with the prefix.
    std::vector<std::string> callsWithout(const std::string& prefix) const;
    void clearCalls();

  private:
    template <class Function> Function* control(const char* name) const;

    std::vector<const char*> FNames;
};

} // namespace fakeclient
