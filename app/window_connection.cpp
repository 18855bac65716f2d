#include "window_connection.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/known_servers.h"
#include "platform/settings.h"

TConnectionChoice readWindowConnection() {
    const platform::ConnectionSettings settings =
        platform::readConnectionSettings(platform::KeyringUnlock::ask);
    if (settings.fileProblem)
        std::fprintf(stderr,
                     "navlook: settings file %s ignored: %s; tls defaults to verify-identity\n",
                     platform::connectionSettingsFile().c_str(), settings.fileProblem->c_str());
    if (!settings.keyringProblem.empty())
        std::fprintf(stderr, "navlook: no password from the keyring: %s\n",
                     settings.keyringProblem.c_str());
    // A setting that does not hold stands for the fallback that the table names.
    std::vector<std::string> problems;
    TConnectionChoice choice = connectionChoiceFromSettings(settings, problems);
    for (const std::string& problem : problems)
        std::fprintf(stderr, "navlook: %s\n", problem.c_str());
    std::fflush(stderr);
    // The same file as navlook-search's: a server met by either is known to both.
    choice.options.knownServers = platform::knownServersFile();
    return choice;
}
