#include "window_connection.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/keyring.h"
#include "platform/known_servers.h"
#include "platform/settings.h"
#include "ui/main.h"

namespace {

void putOnRecord(const std::string& text) {
    std::fprintf(stderr, "navlook: %s\n", text.c_str());
    std::fflush(stderr);
}

} // namespace

TConnectionChoice readWindowConnection() {
    const platform::ConnectionSettings settings =
        platform::readConnectionFile(platform::connectionSettingsFile());
    if (settings.fileProblem)
        putOnRecord("settings file " + platform::connectionSettingsFile() +
                    " ignored: " + *settings.fileProblem + "; tls defaults to verify-identity");
    // A setting that does not hold stands for the fallback that the table names.
    std::vector<std::string> problems;
    TConnectionChoice choice = connectionChoiceFromSettings(settings, problems);
    for (const std::string& problem : problems)
        putOnRecord(problem);
    // The same file as navlook-search's: a server met by either is known to both.
    choice.options.knownServers = platform::knownServersFile();
    return choice;
}

TKeyringPassword::TKeyringPassword(TForm1& form, const TConnectionChoice& connection)
    : FForm(form), FUser(connection.user.value_or(platform::DefaultUserName)) {
    FThread = std::thread([this] {
        platform::KeyringAnswer answer =
            platform::lookUpKeyringPassword(FUser, platform::KeyringUnlock::ask, &FStop);
        // To the window's thread; dropped with this object when the window has gone.
        QMetaObject::invokeMethod(
            this,
            [this, answer = std::move(answer)] {
                if (!answer.password)
                    putOnRecord("no password from the keyring: " + answer.problem);
                else if (!FForm.KeyringPasswordArrived(FUser, *answer.password))
                    putOnRecord("the keyring's password came after the password or user name "
                                "box was changed: the box keeps what it holds");
                FAnswered = true;
                emit answered();
            },
            Qt::QueuedConnection);
    });
}

TKeyringPassword::~TKeyringPassword() {
    FStop = true;
    FThread.join();
}
