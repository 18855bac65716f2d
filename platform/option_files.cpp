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

// A value as the client reads it: quoted, with its escapes; or bare, up to a comment.
std::string valueText(std::string_view text) {
    text = trimmed(text);
    if (!text.empty() && (text.front() == '"' || text.front() == '\'')) {
        const char quote = text.front();
        std::string value;
        for (std::size_t i = 1; i < text.size() && text[i] != quote; ++i) {
            if (text[i] == '\\' && i + 1 < text.size()) {
                const char next = text[++i];
                value.push_back(next == 'n' ? '\n' : next == 't' ? '\t' : next == 's' ? ' ' : next);
            } else {
                value.push_back(text[i]);
            }
        }
        return value;
    }
    const std::size_t comment = text.find_first_of("#");
    return std::string(trimmed(text.substr(0, comment)));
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
        bool inGroup = false;
        for (std::string raw; std::getline(in, raw);) {
            const std::string_view line = trimmed(raw);
            if (line.empty() || line.front() == '#' || line.front() == ';') continue;
            if (line.front() == '!') {
                directive(line, depth);
            } else if (line.front() == '[') {
                const std::size_t end = line.find(']');
                const std::string_view name = trimmed(line.substr(1, end - 1));
                inGroup = end != std::string_view::npos &&
                          std::find(FGroups.begin(), FGroups.end(), name) != FGroups.end();
            } else if (inGroup) {
                keyLine(line);
            }
        }
        return true;
    }

  private:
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

    void keyLine(std::string_view line) {
        const std::size_t equals = line.find('=');
        std::string key(trimmed(line.substr(0, equals)));
        std::replace(key.begin(), key.end(), '_', '-');
        // A leading "loose-" lets a key pass a program that does not know it.
        if (key.starts_with("loose-")) key.erase(0, 6);
        FResult.keys.insert_or_assign(
            key, equals == std::string_view::npos ? "" : valueText(line.substr(equals + 1)));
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
