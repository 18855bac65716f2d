// The MySQL clients' option files (my.cnf, ~/.my.cnf): the options of the groups a
// program reads, as the mariadb client reads them (my_print_defaults shows the same).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One option as the client hands it on: its name as written, without the blanks round
// it, its value (none for a bare name) and where it was written.
struct OptionFileEntry {
    std::string key;
    std::optional<std::string> value;
    std::string origin; // "/home/u/.my.cnf line 3"
};

struct OptionFileKeys {
    // Each key once, in lower case, its last value winning; "-" and "_" in a key are both
    // "-".
    std::map<std::string, std::string, std::less<>> keys;
    // Files that were passed over and why (a world-writable one, as the client does).
    std::vector<std::string> problems;
    // Where each key's value was written: "/home/u/.my.cnf line 3".
    std::map<std::string, std::string, std::less<>> origins;
    // The keys written without "=" (a bare "password" asks for one, as -p does).
    std::set<std::string, std::less<>> bare;
    // The options that the reader's caller asked to keep, in the order the client meets
    // them: where the same option is spelt in several ways, the order says which stands.
    std::vector<OptionFileEntry> entries;
    // Set when a file that had to be read could not be.
    bool requiredFileMissing = false;
    // Set when a file holds what the client refuses (an option before any group), or
    // the includes go beyond any sane tree: no search is to run on the rest.
    bool refused = false;
    // Set when a file that the client would have read was passed over (larger than
    // MaxOptionFileBytes, a FIFO or a device): it may have asked for more than the rest.
    bool passedOver = false;
};

inline constexpr long MaxOptionFileBytes = 1 << 20;

// The files the mysql client reads by default, in its order: /etc/my.cnf,
// /etc/mysql/my.cnf, $MARIADB_HOME/my.cnf (else $MYSQL_HOME/my.cnf) and ~/.my.cnf; an
// extra file (--defaults-extra-file), unless empty, before ~/.my.cnf, where the client
// reads it.
std::vector<std::string> defaultOptionFiles(const std::string& extraFile = {});

// The keys of the given groups in the files; a key set again later, in the same file or
// a later one, wins, as with the mysql client.
// A file that does not exist is passed over, unless required (--defaults-file). The
// directives !include FILE and !includedir DIR (its *.cnf files in name order) are
// followed. A key without a value has the empty text and is in bare. Group names
// are read without regard to case. Each option whose name keepInOrder accepts is also
// in entries.
OptionFileKeys readOptionFiles(const std::vector<std::string>& files,
                               const std::vector<std::string>& groups, bool required = false,
                               const std::function<bool(std::string_view key)>& keepInOrder = {});

} // namespace platform
