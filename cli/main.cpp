// navlook-search: the window's search behind a command line.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/headless_report.h"
#include "cli/headless_search.h"
#include "cli/search_options.h"
#include "platform/keyring.h"
#include "platform/known_servers.h"
#include "platform/option_files.h"
#include "platform/session_bus.h"
#include "platform/settings.h"
#include "platform/standard_streams.h"

namespace {

// What --help and --version wrote must have reached standard output.
int endWithOutput(int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs("navlook-search: cannot write standard output\n", stderr);
        return exitNotCounted;
    }
    return status;
}

// The password typed on the terminal, with its echo off; false, having said why, when
// there is no terminal to ask. who names what asked for it.
bool askPassword(TSearchOptions& options, const char* who) {
    std::optional<platform::SecretText> typed =
        platform::askTerminal("Enter password: ", MaxPasswordBytes);
    if (!typed) {
        std::fprintf(stderr,
                     "navlook-search: %s asks on a terminal, and there is none; use "
                     "--password-stdin\n",
                     who);
        return false;
    }
    options.request.Password = std::move(*typed);
    return true;
}

// The password from standard input or the terminal, when the command line asked for
// one of them; false, having said why, when there is none to use.
bool readGivenPassword(TSearchOptions& options) {
    if (options.passwordSource == TPasswordSource::prompt && !askPassword(options, "-p"))
        return false;
    if (options.passwordSource != TPasswordSource::standardInput) return true;
    TPasswordLine line;
    {
        const platform::TerminalEchoOff hidden(0);
        // Without a prompt a terminal that waits for the password looks hung; -p's own.
        hidden.say("Enter password: ");
        line = readPasswordLine(std::cin);
        // The line end that the terminal did not show.
        hidden.say("\n");
    }
    if (!line.password) {
        std::fprintf(stderr, "navlook-search: %s\n", line.problem.c_str());
        return false;
    }
    options.request.Password = std::move(*line.password);
    return true;
}

// The keyring's password, else an option file's (a bare password line there asks on the
// terminal, as -p does); with neither, an empty one, and the ways to give one (the 1045
// that follows says only that the server refused it). False when asking was impossible.
bool takeStoredPassword(TSearchOptions& options, bool optionFileAsks) {
    // The keyring may keep a silent bus waiting: asked only when its password is used.
    if (std::optional<std::string> stored = platform::readKeyringPassword(options.request.User)) {
        options.request.Password = *stored;
        platform::wipeText(*stored);
    } else if (optionFileAsks) {
        return askPassword(options, "the option file's bare password line");
    } else if (options.optionFilePassword) {
        options.request.Password = *options.optionFilePassword;
        platform::wipeText(*options.optionFilePassword);
    } else {
        const char* user = options.request.User.c_str();
        const std::string keyring = platform::haveSessionBus()
                                        ? "no keyring item (or no keyring reachable)"
                                        : "no session bus, so no keyring";
        const std::string optionFile = options.noDefaults ? "" : " and none in an option file";
        std::fprintf(stderr,
                     "navlook-search: no password for %s: %s%s; trying an empty one. Give one "
                     "with -p, --password-stdin%s a keyring item (secret-tool store "
                     "--label=NAVLOOK service navlook user %s)%s\n",
                     user, keyring.c_str(), optionFile.c_str(), options.noDefaults ? " or" : ",",
                     user, options.noDefaults ? "" : " or password= in ~/.my.cnf");
    }
    return true;
}

// --forget-server: the entry goes, and the next search there remembers the certificate
// that it meets.
int forgetServer(const std::string& server) {
    const std::string file = platform::knownServersFile();
    bool found = false;
    if (const std::string why = platform::updateKnownServers(file, server, "", &found);
        !why.empty()) {
        std::fprintf(stderr, "navlook-search: cannot forget %s: %s\n", server.c_str(), why.c_str());
        return exitNotCounted;
    }
    if (found)
        std::printf("navlook-search: forgot the certificate remembered for %s in %s\n",
                    server.c_str(), file.c_str());
    else
        std::printf("navlook-search: no certificate was remembered for %s in %s\n", server.c_str(),
                    file.c_str());
    return endWithOutput(exitCounted);
}

// --print-defaults: what the option files give, as the client would be handed it, with
// no password in the clear; the problems of the files as a search would tell them.
int printDefaults(const TSearchOptions& options) {
    const platform::OptionFileKeys optionFiles = platform::readOptionFiles(
        optionFilesToRead(options), OptionFileGroups, options.defaultsFile.has_value(),
        [](std::string_view) { return true; });
    for (const std::string& problem : optionFiles.problems)
        std::fprintf(stderr, "navlook-search: %s\n", problem.c_str());
    if (optionFiles.requiredFileMissing || optionFiles.refused) return exitUsage;
    for (const std::string& line : printedDefaults(optionFiles))
        std::printf("%s\n", line.c_str());
    return endWithOutput(exitCounted);
}

} // namespace

int main(int argc, char** argv) {
    // Before any password is read.
    platform::keepMemoryPrivate();
    // Before anything opens a file or a socket, which would take a free standard number.
    const platform::StandardStreamsAtStart closedAtStart = platform::openStandardStreams();
    platform::ignoreBrokenPipes();
    if (closedAtStart.outputClosed) {
        std::fputs("navlook-search: standard output is closed\n", stderr);
        return exitNotCounted;
    }

    static char outBuffer[1 << 20];
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
    // Standard input holds the password line at most: read a byte at a time, it is never
    // left behind in a buffer of the C library's.
    std::setvbuf(stdin, nullptr, _IONBF, 0);

    TParsedOptions parsed = parseSearchOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "navlook-search: %s\nTry 'navlook-search --help'.\n",
                     parsed.error.c_str());
        return exitUsage;
    }
    TSearchOptions& options = parsed.options;
    if (options.showHelp) {
        std::fputs(usageText().c_str(), stdout);
        return endWithOutput(exitCounted);
    }
    if (options.showVersion) {
        std::fputs("navlook-search " NAVLOOK_VERSION "\n", stdout);
        return endWithOutput(exitCounted);
    }
    if (options.forgetServer) return forgetServer(*options.forgetServer);
    if (options.printDefaults) return printDefaults(options);
    for (const std::string& warning : options.warnings)
        std::fprintf(stderr, "navlook-search: warning: %s\n", warning.c_str());
    // The mariadb client would log in with it; a password in the environment is one that
    // other programs of the user are handed too.
    if (std::getenv("MYSQL_PWD") != nullptr)
        std::fputs("navlook-search: MYSQL_PWD is set and is not read; give the password with -p, "
                   "--password-stdin, the keyring or an option file\n",
                   stderr);
    if (!readGivenPassword(options)) return exitUsage;

    platform::OptionFileKeys optionFiles;
    if (!options.noDefaults) {
        optionFiles =
            platform::readOptionFiles(optionFilesToRead(options), OptionFileGroups,
                                      options.defaultsFile.has_value(), isTlsOptionFileKey);
        for (const std::string& problem : optionFiles.problems)
            std::fprintf(stderr, "navlook-search: %s\n", problem.c_str());
        if (optionFiles.requiredFileMissing || optionFiles.refused) return exitUsage;
    }
    const std::string settingsFile = platform::connectionSettingsFile();
    platform::ConnectionSettings settings = platform::readConnectionFile(settingsFile);
    if (settings.fileProblem)
        std::fprintf(
            stderr,
            "navlook-search: settings file %s ignored: %s; tls defaults to verify-identity\n",
            settingsFile.c_str(), settings.fileProblem->c_str());
    std::vector<std::string> problems;
    applyConnectionDefaults(options, settings, optionFiles, problems);
    for (const std::string& problem : problems)
        std::fprintf(stderr, "navlook-search: %s\n", problem.c_str());
    // A value that must hold and does not, in a file or the environment: bad usage, as
    // with the mysql client, before anything reaches a server.
    if (!options.connection.unusable.empty()) return exitUsage;
    options.connection.knownServers = platform::knownServersFile();
    if (needsKeyringPassword(options) &&
        !takeStoredPassword(options, optionFiles.bare.contains("password")))
        return exitUsage;

    // The session's copy is this one, wiped with it once the login is done.
    options.request.Password.shareCopies();
    if (!options.reports.empty()) return runHeadlessReport(options, stdout, stderr);
    return runHeadlessSearch(options, stdout, stderr);
}
