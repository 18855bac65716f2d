// A line sink and a notice callback that keep what a search gave them.
#pragma once

#include <string>
#include <vector>

#include "search/search_run.h"

namespace reliability {

struct RecordingSink : TLineListing {
    void Add(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

// Runs one search and gives its lines; notices go into notices when given.
inline std::vector<std::string> searchLines(const TSearchRequest& request,
                                            std::vector<std::string>* notices = nullptr,
                                            const std::function<void()>& duringNotice = nullptr) {
    RecordingSink sink;
    RunSearch(request, sink, [&](const std::string& text) {
        if (notices != nullptr) notices->push_back(text);
        if (duringNotice) duringNotice();
    });
    return sink.lines;
}

inline TSearchRequest localRequest(const std::string& user = "orv",
                                   const std::string& password = "navlook-test") {
    TSearchRequest request;
    request.Host = "localhost";
    request.User = user;
    request.Password = password;
    request.RowLimitText = "100";
    return request;
}

} // namespace reliability
