#include "option_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// The client's own bound: deeper directives are skipped with a warning, so a file that
// includes itself ends.
constexpr int MaxIncludeDepth = 10;
// The client reads with fgets into 4,096 bytes, told one byte less: a longer line is cut
// after 4,094 bytes, and what follows is read as a line of its own.
constexpr std::size_t ClientLineBytes = 4094;
// The client passes over a file whose name is this long or longer, without a word.
constexpr std::size_t ClientNameLimit = 509;
// A folder whose files include it again multiplies the files at each level; the client
// reads on for hours. Beyond these the files are refused, not read.
constexpr int MaxFilesRead = 1000;
constexpr std::size_t MaxBytesRead = 16u << 20;

// The client's blanks, those of its latin1 table: the ASCII ones and the byte 0xA0.
bool isBlank(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == ' ' || (byte >= '\t' && byte <= '\r') || byte == 0xA0;
}

std::string_view withoutTrailingBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Where the line's comment starts: a # outside quotes, anywhere on the line; a backslash
// keeps a quote from ending a quoted text.
std::size_t commentStart(std::string_view line) {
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
        if (quote == 0 && c == '#') return i;
        escaped = quote != 0 && c == '\\' && !escaped;
    }
    return line.size();
}

// A value as the client reads it: without its blanks, and without the quotes round it
// when it starts and ends with the same one; then its escapes, quoted or not. An
// escape the client does not know (\0, \z) stays as written, backslash and all.
std::string valueText(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    text = withoutTrailingBlanks(text);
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

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [&lower](char x, char y) { return lower(x) == lower(y); });
}

// ~/ and ~user/ at the start of an include's name, as the client unpacks them.
std::string withHomeUnpacked(const std::string& name) {
    const std::size_t slash = name.find('/');
    if (name.empty() || name[0] != '~' || slash == std::string::npos) return name;
    const std::string user = name.substr(1, slash - 1);
    const char* home = nullptr;
    if (user.empty()) {
        home = std::getenv("HOME");
    } else if (const passwd* entry = getpwnam(user.c_str())) {
        home = entry->pw_dir;
    }
    if (home == nullptr) return name;
    std::string unpacked = home;
    while (!unpacked.empty() && unpacked.back() == '/')
        unpacked.pop_back();
    return unpacked + name.substr(slash);
}

enum class FileState {
    read,
    missing,
    // There but not read, as the client does not read it either.
    ignored,
    worldWritable,
    // There and not read, where the client would have read it.
    passedOver,
};

// The file's bytes. Opened without blocking and judged by the open descriptor, so that
// a FIFO or a device put in its place, even after a look at the name, cannot stall the
// start.
FileState loadFile(const std::string& path, std::string& bytes, std::string& why) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return FileState::missing;
        why = std::string("cannot be opened: ") + std::strerror(errno);
        return FileState::ignored;
    }
    FileState state = FileState::read;
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        why = std::string("cannot be read: ") + std::strerror(errno);
        state = FileState::passedOver;
    } else if (S_ISDIR(info.st_mode)) {
        why = "is a folder";
        state = FileState::ignored;
    } else if (!S_ISREG(info.st_mode)) {
        why = "is not a regular file (a FIFO, a device or a socket)";
        state = FileState::passedOver;
    } else if ((info.st_mode & S_IWOTH) != 0) {
        why = "is world-writable";
        state = FileState::worldWritable;
    } else if (info.st_size > MaxOptionFileBytes) {
        why = "is larger than 1 MiB";
        state = FileState::passedOver;
    } else {
        char buffer[16384];
        ssize_t n = 0;
        // Bounded again while reading: the file may grow after the check.
        while (bytes.size() <= static_cast<std::size_t>(MaxOptionFileBytes) &&
               (n = read(fd, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, static_cast<std::size_t>(n));
        if (n < 0) {
            why = std::string("cannot be read: ") + std::strerror(errno);
            state = FileState::passedOver;
        } else if (bytes.size() > static_cast<std::size_t>(MaxOptionFileBytes)) {
            why = "is larger than 1 MiB";
            state = FileState::passedOver;
        }
        if (state != FileState::read) bytes.clear();
    }
    close(fd);
    return state;
}

class Reader {
  public:
    Reader(const std::vector<std::string>& groups, OptionFileKeys& result,
           const std::function<bool(std::string_view)>& keepInOrder)
        : FGroups(groups), FResult(result), FKeepInOrder(keepInOrder) {}

    FileState read(const std::string& path, int depth) {
        if (FResult.refused) return FileState::read;
        if (++FFilesRead > MaxFilesRead)
            return refuse("the option files include more than " + std::to_string(MaxFilesRead) +
                          " files (" + path + " among them)");
        std::string bytes, why;
        const FileState state = loadFile(path, bytes, why);
        if (state == FileState::worldWritable) {
            FResult.problems.push_back("option file " + path + " " + why + "; ignored");
        } else if (state == FileState::ignored || state == FileState::passedOver) {
            FResult.problems.push_back("option file " + path + " " + why + "; passed over");
            if (state == FileState::passedOver) FResult.passedOver = true;
        }
        if (state != FileState::read) return state;
        FBytesRead += bytes.size();
        if (FBytesRead > MaxBytesRead)
            return refuse("the option files come to more than 16 MiB (" + path + " among them)");
        parse(path, bytes, depth);
        return state;
    }

  private:
    FileState refuse(const std::string& why) {
        FResult.problems.push_back(why);
        FResult.refused = true;
        return FileState::read;
    }

    // The client refuses the whole file, and so every search it would make. An error in
    // an included file ends only that file for the client; it is refused here all the
    // same, as what the rest of that file asked for is not known.
    void refuseLine(const std::string& path, int lineNumber, int depth, const std::string& why) {
        refuse("option file " + path + " line " + std::to_string(lineNumber) + ": " + why +
               (depth > 0 ? " (in an included file)" : ""));
    }

    void parse(const std::string& path, std::string_view bytes, int depth) {
        enum { noGroup, inGroup, otherGroup } group = noGroup;
        int lineNumber = 0;
        for (std::size_t start = 0; start < bytes.size() && !FResult.refused;) {
            // One fgets: up to a line end or the buffer's bound; a NUL byte ends the text
            // the client sees of it.
            std::size_t length = std::min(ClientLineBytes, bytes.size() - start);
            const std::size_t lineEnd = bytes.substr(start, length).find('\n');
            if (lineEnd != std::string_view::npos) length = lineEnd + 1;
            std::string_view line = bytes.substr(start, length);
            start += length;
            ++lineNumber;
            line = line.substr(0, line.find('\0'));

            std::size_t at = 0;
            while (at < line.size() && isBlank(line[at]))
                ++at;
            if (at == line.size() || line[at] == '#' || line[at] == ';') continue;
            if (line[at] == '!') {
                directive(path, lineNumber, line, at, depth);
            } else if (line[at] == '[') {
                const std::size_t close = line.find(']', at + 1);
                if (close == std::string_view::npos)
                    return refuseLine(path, lineNumber, depth, "a group without its ]");
                // The client names its groups without regard to case ([CLIENT] is [client]),
                // and drops the blanks before the ] but not those after the [.
                const std::string_view name =
                    withoutTrailingBlanks(line.substr(at + 1, close - at - 1));
                const bool ours =
                    std::any_of(FGroups.begin(), FGroups.end(), [name](const std::string& each) {
                        return equalIgnoringCase(each, name);
                    });
                group = ours ? inGroup : otherGroup;
            } else if (group == noGroup) {
                return refuseLine(path, lineNumber, depth,
                                  "an option before any group, such as [client]");
            } else if (group == inGroup) {
                option(path, lineNumber, line.substr(at), depth);
            }
        }
    }

    void directive(const std::string& path, int lineNumber, std::string_view line, std::size_t at,
                   int depth) {
        const std::string where = path + " line " + std::to_string(lineNumber);
        if (depth >= MaxIncludeDepth) {
            FResult.problems.push_back("option file " + where + ": skipped, deeper than " +
                                       std::to_string(MaxIncludeDepth) + " includes");
            return;
        }
        std::size_t word = at + 1;
        while (word < line.size() && isBlank(line[word]))
            ++word;
        const auto followedByBlank = [&](std::string_view keyword) {
            return line.substr(word).starts_with(keyword) && word + keyword.size() < line.size() &&
                   isBlank(line[word + keyword.size()]);
        };
        const bool folder = followedByBlank("includedir");
        if (!folder && !followedByBlank("include")) return; // the client passes it over
        std::size_t named = word + (folder ? 10 : 7);
        while (named < line.size() && isBlank(line[named]))
            ++named;
        // The client drops the line's last byte as its line end, whatever it is.
        const std::string_view rest = line.substr(named);
        if (rest.size() <= 1)
            return refuseLine(path, lineNumber, depth,
                              folder ? "!includedir names no folder" : "!include names no file");
        const std::string target(withoutTrailingBlanks(rest.substr(0, rest.size() - 1)));
        if (!folder) return include(where, target, depth, true);

        DIR* dir = opendir(target.c_str());
        if (dir == nullptr)
            return refuseLine(path, lineNumber, depth,
                              "cannot read the folder " + target +
                                  " of !includedir: " + std::strerror(errno));
        std::vector<std::string> names;
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            const std::size_t dot = name.rfind('.');
            if (dot != std::string::npos && name.substr(dot) == ".cnf") names.push_back(name);
        }
        closedir(dir);
        std::sort(names.begin(), names.end());
        const std::string prefix = target.ends_with('/') ? target : target + "/";
        for (const std::string& name : names)
            include(where, prefix + name, depth, false);
    }

    void include(const std::string& where, const std::string& file, int depth, bool unpackHome) {
        if (file.size() >= ClientNameLimit) {
            FResult.problems.push_back("option file " + where + ": " + file.substr(0, 60) +
                                       "... is a name too long; passed over");
            return;
        }
        read(unpackHome ? withHomeUnpacked(file) : file, depth + 1);
    }

    void option(const std::string& path, int lineNumber, std::string_view text, int depth) {
        text = text.substr(0, commentStart(text));
        const std::size_t equals = text.find('=');
        const std::string key(withoutTrailingBlanks(text.substr(0, equals)));
        // The client hands "--=x" on, which no program takes for an option.
        if (key.empty()) return refuseLine(path, lineNumber, depth, "an option without a name");
        std::optional<std::string> value;
        if (equals != std::string_view::npos) value = valueText(text.substr(equals + 1));
        const std::string where = path + " line " + std::to_string(lineNumber);
        if (FKeepInOrder && FKeepInOrder(key)) FResult.entries.push_back({key, value, where});

        // The client compares option names in lower case (HOST= is host=).
        std::string normal = key;
        for (char& c : normal)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        std::replace(normal.begin(), normal.end(), '_', '-');
        // A leading "loose-" lets a key pass a program that does not know it.
        if (normal.starts_with("loose-")) normal.erase(0, 6);
        if (value)
            FResult.bare.erase(normal);
        else
            FResult.bare.insert(normal);
        FResult.keys.insert_or_assign(normal, value.value_or(""));
        FResult.origins.insert_or_assign(normal, where);
    }

    const std::vector<std::string>& FGroups;
    OptionFileKeys& FResult;
    const std::function<bool(std::string_view)>& FKeepInOrder;
    int FFilesRead = 0;
    std::size_t FBytesRead = 0;
};

// A folder as the client lists its folders, to find one named twice.
std::string folderName(std::string folder) {
    if (!folder.ends_with('/')) folder += '/';
    std::string single;
    for (char c : folder)
        if (c != '/' || !single.ends_with('/')) single += c;
    return single;
}

} // namespace

std::vector<std::string> defaultOptionFiles(const std::string& extraFile) {
    std::vector<std::string> folders = {"/etc/", "/etc/mysql/"};
    // MARIADB_HOME, once set, stands even when empty: MYSQL_HOME is not read then.
    const char* home = std::getenv("MARIADB_HOME");
    if (home == nullptr) home = std::getenv("MYSQL_HOME");
    if (home != nullptr && *home != '\0') {
        // A folder already listed moves to the end, so that it is read once, in its
        // later place.
        const std::string folder = folderName(home);
        folders.erase(std::remove(folders.begin(), folders.end(), folder), folders.end());
        folders.push_back(folder);
    }
    std::vector<std::string> files;
    for (const std::string& folder : folders)
        files.push_back(folder + "my.cnf");
    if (!extraFile.empty()) files.push_back(extraFile);
    if (const char* userHome = std::getenv("HOME"); userHome != nullptr && *userHome != '\0')
        files.push_back(std::string(userHome) + "/.my.cnf");
    return files;
}

OptionFileKeys readOptionFiles(const std::vector<std::string>& files,
                               const std::vector<std::string>& groups, bool required,
                               const std::function<bool(std::string_view key)>& keepInOrder) {
    OptionFileKeys result;
    Reader reader(groups, result, keepInOrder);
    for (const std::string& file : files) {
        const FileState state = reader.read(file, 0);
        if (result.refused) break;
        if (!required || state == FileState::read || state == FileState::worldWritable) continue;
        result.problems.push_back("cannot read the option file " + file);
        result.requiredFileMissing = true;
    }
    return result;
}

} // namespace platform
