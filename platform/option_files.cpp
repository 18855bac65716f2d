#include "option_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace platform {
namespace {

// Deep enough for any sane tree of includes; a loop of them ends here.
constexpr int MaxIncludeDepth = 10;

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The line up to its comment: a # outside quotes starts one, anywhere on the line; a
// backslash keeps a quote from ending a quoted text.
std::string_view withoutComment(std::string_view line) {
    char quote = 0;
    bool escaped = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if ((c == '\'' || c == '"') && !escaped) {
            if (quote == 0)
                quote = c;
            else if (quote == c)
                quote = 0;
        }
        if (quote == 0 && c == '#') return line.substr(0, i);
        escaped = quote != 0 && c == '\\' && !escaped;
    }
    return line;
}

// A value as the client reads it: without its blanks, and without the quotes round it
// when it starts and ends with the same one; then its escapes, quoted or not. An
// escape the client does not know (\0, \z) stays as written, backslash and all.
std::string valueText(std::string_view text) {
    text = trimmed(text);
    if (text.size() > 1 && (text.front() == '"' || text.front() == '\'') &&
        text.front() == text.back()) {
        text.remove_prefix(1);
        text.remove_suffix(1);
    }
    std::string value;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            value.push_back(text[i]);
            continue;
        }
        const char next = text[++i];
        switch (next) {
        case 'n':
            value.push_back('\n');
            break;
        case 't':
            value.push_back('\t');
            break;
        case 'r':
            value.push_back('\r');
            break;
        case 'b':
            value.push_back('\b');
            break;
        case 's':
            value.push_back(' ');
            break;
        case '"':
        case '\'':
        case '\\':
            value.push_back(next);
            break;
        default:
            value.push_back('\\');
            value.push_back(next);
        }
    }
    return value;
}

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

class Reader {
  public:
    Reader(const std::vector<std::string>& groups, OptionFileKeys& result)
        : FGroups(groups), FResult(result) {}

    // False when the file could not be opened.
    bool read(const std::string& path, int depth) {
        struct stat info {};
        if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
        if ((info.st_mode & S_IWOTH) != 0) {
            FResult.problems.push_back("option file " + path + " is world-writable; ignored");
            return true;
        }
        std::ifstream in(path);
        if (!in) return false;
        bool groupSeen = false, inGroup = false;
        int lineNumber = 0;
        for (std::string raw; std::getline(in, raw);) {
            ++lineNumber;
            const std::string_view line = trimmed(raw);
            if (line.empty() || line.front() == '#' || line.front() == ';') continue;
            if (line.front() == '!') {
                directive(line, depth);
            } else if (line.front() == '[') {
                const std::size_t end = line.find(']');
                if (end == std::string_view::npos)
                    return refuse(path, lineNumber, "a group without its ]");
                // The client names its groups without regard to case ([CLIENT] is [client]),
                // and drops the blanks before the ] but not those after the [.
                std::string_view name = line.substr(1, end - 1);
                while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
                    name.remove_suffix(1);
                groupSeen = true;
                inGroup =
                    std::find(FGroups.begin(), FGroups.end(), lowerCase(name)) != FGroups.end();
            } else if (!groupSeen) {
                return refuse(path, lineNumber, "an option before any group, such as [client]");
            } else if (inGroup) {
                keyLine(trimmed(withoutComment(line)),
                        path + " line " + std::to_string(lineNumber));
            }
        }
        return true;
    }

  private:
    // The client refuses the whole file, and so every search it would make.
    bool refuse(const std::string& path, int lineNumber, const std::string& why) {
        FResult.problems.push_back("option file " + path + " line " + std::to_string(lineNumber) +
                                   ": " + why);
        FResult.refused = true;
        return true;
    }

    void directive(std::string_view line, int depth) {
        if (depth >= MaxIncludeDepth) return;
        const std::size_t blank = line.find_first_of(" \t");
        if (blank == std::string_view::npos) return;
        const std::string_view name = line.substr(0, blank);
        const std::string target(trimmed(line.substr(blank)));
        if (name == "!include") {
            read(target, depth + 1);
        } else if (name == "!includedir") {
            std::error_code error;
            std::vector<std::string> files;
            for (const auto& entry : std::filesystem::directory_iterator(target, error))
                if (entry.path().extension() == ".cnf") files.push_back(entry.path().string());
            std::sort(files.begin(), files.end());
            for (const std::string& file : files)
                read(file, depth + 1);
        }
    }

    void keyLine(std::string_view line, const std::string& where) {
        const std::size_t equals = line.find('=');
        std::string key(trimmed(line.substr(0, equals)));
        std::replace(key.begin(), key.end(), '_', '-');
        // A leading "loose-" lets a key pass a program that does not know it.
        if (key.starts_with("loose-")) key.erase(0, 6);
        const bool bare = equals == std::string_view::npos;
        if (bare)
            FResult.bare.insert(key);
        else
            FResult.bare.erase(key);
        FResult.keys.insert_or_assign(key, bare ? "" : valueText(line.substr(equals + 1)));
        FResult.origins.insert_or_assign(key, where);
    }

    const std::vector<std::string>& FGroups;
    OptionFileKeys& FResult;
};

} // namespace

std::vector<std::string> defaultOptionFiles() {
    std::vector<std::string> files = {"/etc/my.cnf", "/etc/mysql/my.cnf"};
    const char* mariadbHome = std::getenv("MARIADB_HOME");
    const char* mysqlHome = std::getenv("MYSQL_HOME");
    if (mariadbHome != nullptr && *mariadbHome != '\0')
        files.push_back(std::string(mariadbHome) + "/my.cnf");
    else if (mysqlHome != nullptr && *mysqlHome != '\0')
        files.push_back(std::string(mysqlHome) + "/my.cnf");
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        files.push_back(std::string(home) + "/.my.cnf");
    return files;
}

OptionFileKeys readOptionFiles(const std::vector<std::string>& files,
                               const std::vector<std::string>& groups, bool required) {
    OptionFileKeys result;
    Reader reader(groups, result);
    for (const std::string& file : files) {
        if (reader.read(file, 0) || !required) continue;
        result.problems.push_back("cannot read the option file " + file);
        result.requiredFileMissing = true;
    }
    return result;
}

} // namespace platform
