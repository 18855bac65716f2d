#include "settings.h"

#include "keyring.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace platform {
namespace {

struct KeyFileDeleter {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFilePointer = std::unique_ptr<GKeyFile, KeyFileDeleter>;

std::string unquoted(std::string_view text) {
    // Quotes keep blanks at either end, as settings files have long written them.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return std::string(text);
}

// The value's bytes as they stand, UTF-8 or not: the key-file reader drops a value that
// is not UTF-8 as if it were not there, and a mode or a file name dropped so would leave
// the connection weaker than the file asks (a file name is any bytes on Linux).
std::optional<std::string> readText(GKeyFile* file, const char* key) {
    GError* error = nullptr;
    gchar* value = g_key_file_get_string(file, "connection", key, &error);
    if (value == nullptr && error != nullptr && error->code == G_KEY_FILE_ERROR_UNKNOWN_ENCODING)
        value = g_key_file_get_value(file, "connection", key, nullptr);
    if (error != nullptr) g_error_free(error);
    if (value == nullptr) return std::nullopt;
    std::string text = unquoted(value);
    g_free(value);
    return text;
}

// Why a file that others could have written is not to be trusted with the connection's
// settings, as the MySQL clients pass over such option files.
std::optional<std::string> untrustedBecause(const struct stat& info) {
    if (info.st_uid != geteuid())
        return "owned by another user (uid " + std::to_string(info.st_uid) + ")";
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return std::string("writable by its group or by others");
    return std::nullopt;
}

// Why open found no file at path (ENOENT or ENOTDIR) although something stands on the
// way that it could not get through: a symbolic link to nothing, or something other than
// a folder where a folder should be. Nothing when the way ends in a real folder, below
// which the file simply is not there.
std::optional<std::string> brokenOnTheWay(std::string path) {
    while (!path.empty()) {
        struct stat link {};
        if (lstat(path.c_str(), &link) == 0) {
            struct stat target {};
            if (stat(path.c_str(), &target) != 0) return path + " is a symbolic link to nothing";
            if (S_ISDIR(target.st_mode)) return std::nullopt;
            return path + " is not a folder";
        }
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos || slash == 0) break;
        path.resize(slash);
    }
    return std::nullopt;
}

// The whole file, when it is a regular file small enough to be settings. Opened without
// blocking, so that a FIFO in its place cannot stall the start.
std::optional<std::string> readSmallFile(const std::string& path,
                                         std::optional<std::string>& problem) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // No file (nor the folder it would be in): nothing to say. A file that is there
        // but cannot be opened (no permission, a folder that cannot be searched, a loop
        // of symbolic links, a link to nothing) may have asked for more than the
        // defaults give.
        const int error = errno;
        const std::string cannot = std::string("cannot be opened: ") + std::strerror(error);
        if (error != ENOENT && error != ENOTDIR)
            problem = cannot;
        else if (std::optional<std::string> broken = brokenOnTheWay(path))
            problem = cannot + " (" + *broken + ")";
        return std::nullopt;
    }
    std::optional<std::string> content;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        problem = "not a regular file";
    } else if (auto untrusted = untrustedBecause(info)) {
        problem = std::move(untrusted);
    } else if (info.st_size > MaxSettingsFileBytes) {
        problem = "larger than 1 MiB";
    } else {
        std::string bytes;
        char buffer[16384];
        ssize_t n = 0;
        // Bounded again while reading: the file may grow after the check.
        while ((n = read(fd, buffer, sizeof buffer)) > 0 &&
               bytes.size() <= static_cast<std::size_t>(MaxSettingsFileBytes))
            bytes.append(buffer, static_cast<std::size_t>(n));
        if (n < 0)
            problem = std::string("cannot be read: ") + std::strerror(errno);
        else if (bytes.size() > static_cast<std::size_t>(MaxSettingsFileBytes))
            problem = "larger than 1 MiB";
        else
            content = std::move(bytes);
    }
    close(fd);
    return content;
}

} // namespace

std::string connectionSettingsFile() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    if (configHome != nullptr && configHome[0] == '/') {
        folder = configHome;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home != nullptr ? home : "") + "/.config";
    }
    return folder + "/navlook/navlook.conf";
}

ConnectionSettings readConnectionFile(const std::string& settingsFile) {
    ConnectionSettings settings;
    const std::optional<std::string> content = readSmallFile(settingsFile, settings.fileProblem);
    if (!content) return settings;
    // Editors on other systems begin a UTF-8 file with a byte-order mark, which the key-file
    // reader takes for the text of a line.
    std::string_view text(*content);
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    KeyFilePointer file(g_key_file_new());
    GError* error = nullptr;
    if (!g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_NONE, &error)) {
        settings.fileProblem = error->message;
        g_error_free(error);
        return settings;
    }
    gchar** groups = g_key_file_get_groups(file.get(), nullptr);
    for (gchar** group = groups; group != nullptr && *group != nullptr; ++group)
        if (std::string_view(*group) != "connection") {
            settings.otherGroups.emplace_back(*group);
            gchar** keys = g_key_file_get_keys(file.get(), *group, nullptr, nullptr);
            for (gchar** key = keys; key != nullptr && *key != nullptr; ++key)
                settings.otherGroupKeys.emplace_back(*group, *key);
            g_strfreev(keys);
        }
    g_strfreev(groups);
    gchar** names = g_key_file_get_keys(file.get(), "connection", nullptr, nullptr);
    for (gchar** name = names; name != nullptr && *name != nullptr; ++name) {
        // The password belongs in the keyring: a file that holds one is not taken up on it.
        if (std::string_view(*name) == "password") continue;
        if (std::optional<std::string> value = readText(file.get(), *name))
            settings.keys.insert_or_assign(*name, std::move(*value));
    }
    g_strfreev(names);
    return settings;
}

std::optional<std::string> ConnectionSettings::key(std::string_view name) const {
    const auto found = keys.find(name);
    if (found == keys.end()) return std::nullopt;
    return found->second;
}

ConnectionSettings readConnectionSettings(KeyringUnlock unlock) {
    return readConnectionSettings(connectionSettingsFile(), unlock);
}

ConnectionSettings readConnectionSettings(const std::string& settingsFile, KeyringUnlock unlock) {
    ConnectionSettings settings = readConnectionFile(settingsFile);
    KeyringAnswer answer =
        lookUpKeyringPassword(settings.key("user").value_or(DefaultUserName), unlock);
    settings.password = std::move(answer.password);
    settings.keyringProblem = std::move(answer.problem);
    return settings;
}

} // namespace platform
