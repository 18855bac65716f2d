// A line sink and a notice callback that write into one log, so that a test sees the
// order of lines and notices as the user would.
#pragma once

#include <string>
#include <vector>

#include "search/search_run.h"

inline const std::string NoticeMark = "[notice] ";

class SearchRecording : public TLineListing {
  public:
    void Add(const std::string& line) override { events.push_back(line); }
    TNotify Notify() {
        return [this](const std::string& text) { events.push_back(NoticeMark + text); };
    }
    std::vector<std::string> events;
};

// The number on the search's count line; -2, which no count line shows, when there is none.
inline long long countOfSearch(const std::vector<std::string>& events) {
    for (const std::string& e : events) {
        const std::string prefix = "查询结果：";
        if (e.rfind(prefix, 0) == 0) return std::stoll(e.substr(prefix.size()));
    }
    return -2;
}
