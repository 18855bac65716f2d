// One listed row of a search as its sinks receive it: the five columns that a search
// shows, read once from the result, with no tie to the session that read them.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// The shown columns, in the order in which records give them; outside advanced mode only
// the first three are shown.
enum class TResultColumn : std::size_t { time, name, url, ip, mac };
inline constexpr std::array<std::string_view, 5> ResultColumnNames = {"time", "name", "url", "ip",
                                                                      "mac"};

inline constexpr std::size_t shownColumnCount(bool advanced) {
    return advanced ? 5 : 3;
}

struct TResultRow {
    // Each value whole, zero bytes included, in UTF-8; nothing for an SQL NULL, a column
    // that the result lacks or one that is not shown. The views last until the search
    // moves on to the next row.
    std::array<std::optional<std::string_view>, ResultColumnNames.size()> values;

    const std::optional<std::string_view>& operator[](TResultColumn column) const {
        return values[static_cast<std::size_t>(column)];
    }
};
