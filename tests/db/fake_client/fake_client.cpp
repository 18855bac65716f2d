#include "fake_client.h"

#include <cstdlib>
#include <iostream>
#include <sstream>

#include "db/mysql.h"
#include "platform/library_loader.h"

namespace fakeclient {

std::string withoutPath(const std::string& entryPoint) {
    const std::string pattern = FAKE_CLIENT_WITHOUT_PATTERN;
    const std::size_t at = pattern.find("%s");
    return pattern.substr(0, at) + entryPoint + pattern.substr(at + 2);
}

FakeClient::FakeClient(const char* path) {
    // Another client library may load as well; the absent fake_reset is what tells it apart.
    if (mysql::LoadClientLibrary(path) == mysql::clsMissing ||
        control<void()>("fake_reset") == nullptr) {
        std::cerr << "cannot load the fake client library " << path << "\n";
        std::abort();
    }
    control<void()>("fake_reset")();
}

FakeClient::~FakeClient() {
    mysql::FreeClientLibrary();
}

template <class Function> Function* FakeClient::control(const char* name) const {
    if (mysql::ClientLibraryHandle == nullptr) return nullptr;
    return reinterpret_cast<Function*>(
        platform::findLibrarySymbol(mysql::ClientLibraryHandle, name));
}

void FakeClient::set(const char* key, unsigned long long value) {
    control<void(const char*, unsigned long long)>("fake_set")(key, value);
}

void FakeClient::pings(const char* answers) {
    control<void(const char*)>("fake_set_pings")(answers);
}

void FakeClient::result(const std::vector<const char*>& names, unsigned long long rows,
                        const char* const* cells) {
    // The library stores the array's address, so the pointers are copied here; the texts and the
    // cells stay the caller's.
    FNames = names;
    control<void(unsigned int, const char* const*, unsigned long long, const char* const*)>(
        "fake_set_result")(static_cast<unsigned int>(FNames.size()), FNames.data(), rows, cells);
}

std::vector<std::string> FakeClient::calls() const {
    return calls("");
}

std::vector<std::string> FakeClient::calls(const std::string& prefix) const {
    std::istringstream log(control<const char*()>("fake_call_log")());
    std::vector<std::string> entries;
    for (std::string line; std::getline(log, line);)
        if (line.compare(0, prefix.size(), prefix) == 0) entries.push_back(line);
    return entries;
}

std::vector<std::string> FakeClient::callsWithout(const std::string& prefix) const {
    std::vector<std::string> entries;
    for (std::string& entry : calls())
        if (entry.compare(0, prefix.size(), prefix) != 0) entries.push_back(std::move(entry));
    return entries;
}

void FakeClient::clearCalls() {
    control<void()>("fake_clear_call_log")();
}

} // namespace fakeclient
