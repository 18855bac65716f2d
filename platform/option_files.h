// The MySQL clients' option files (my.cnf, ~/.my.cnf): the keys of the groups a program
// reads, as the mysql client reads them.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct OptionFileKeys {
    // Each key once, its last value winning; "-" and "_" in a key are both "-".
    std::map<std::string, std::string, std::less<>> keys;
    // Files that were passed over and why (a world-writable one, as the client does).
    std::vector<std::string> problems;
    // Where each key's value was written: "/home/u/.my.cnf line 3".
    std::map<std::string, std::string, std::less<>> origins;
    // The keys written without "=" (a bare "password" asks for one, as -p does).
    std::set<std::string, std::less<>> bare;
    // Set when a file that had to be read could not be.
    bool requiredFileMissing = false;
    // Set when a file holds what the client refuses (an option before any group): no
    // search is to run on the rest.
    bool refused = false;
};

// The files the mysql client reads by default, in its order: /etc/my.cnf,
// /etc/mysql/my.cnf, $MARIADB_HOME/my.cnf (else $MYSQL_HOME/my.cnf) and ~/.my.cnf.
std::vector<std::string> defaultOptionFiles();

// The keys of the given groups in the files; a key set again later, in the same file or
// a later one, wins, as with the mysql client.
// A file that does not exist is passed over, unless required (--defaults-file). The
// directives !include FILE and !includedir DIR (its *.cnf files in name order) are
// followed. A key without a value has the empty text and is in bare. Group names
// are read without regard to case.
OptionFileKeys readOptionFiles(const std::vector<std::string>& files,
                               const std::vector<std::string>& groups, bool required = false);

} // namespace platform
