// navlook-search: the window's search behind a command line.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/headless_search.h"
#include "cli/search_options.h"
#include "platform/keyring.h"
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

} // namespace

int main(int argc, char** argv) {
    // Before anything opens a file or a socket, which would take a free standard number.
    const platform::StandardStreamsAtStart closedAtStart = platform::openStandardStreams();
    platform::ignoreBrokenPipes();
    if (closedAtStart.outputClosed) {
        std::fputs("navlook-search: standard output is closed\n", stderr);
        return exitNotCounted;
    }

    static char outBuffer[1 << 20];
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);

    TParsedOptions parsed = parseSearchOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "navlook-search: %s\nTry 'navlook-search --help'.\n", parsed.error.c_str());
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
    if (options.passwordFromStdin) {
        TPasswordLine line;
        {
            const platform::TerminalEchoOff hidden(0);
            // Without a prompt a terminal that waits for the password looks hung.
            hidden.say("Password: ");
            line = readPasswordLine(std::cin);
            // The line end that the terminal did not show.
            hidden.say("\n");
        }
        if (!line.password) {
            std::fprintf(stderr, "navlook-search: %s\n", line.problem.c_str());
            return exitUsage;
        }
        options.request.Password = *line.password;
    }

    const std::string settingsFile = platform::connectionSettingsFile();
    platform::ConnectionSettings settings = platform::readConnectionFile(settingsFile);
    if (settings.fileProblem)
        std::fprintf(stderr, "navlook-search: settings file %s ignored: %s; tls defaults to verify-identity\n",
                     settingsFile.c_str(), settings.fileProblem->c_str());
    std::vector<std::string> problems;
    applyConnectionDefaults(options, settings, problems);
    // The keyring may keep a silent bus waiting: asked only when its password is used.
    if (needsKeyringPassword(options))
        options.request.Password = platform::readKeyringPassword(options.request.User).value_or("");
    for (const std::string& problem : problems)
        std::fprintf(stderr, "navlook-search: %s\n", problem.c_str());

    return runHeadlessSearch(options, stdout, stderr);
}
