// The entry point, in the order the binding and the windows depend on: the application
// object, the client library, the main window, the hidden About window, the loop; then
// the windows go before the library does.
#include <cstdio>
#include <memory>

#include <QIcon>

#include "app/application.h"
#include "app/window_connection.h"
#include "db/mysql.h"
#include "db/mysqlclass.h"
#include "platform/memory.h"
#include "platform/secret_text.h"
#include "platform/session_bus.h"
#include "ui/Unit2.h"
#include "ui/main.h"

int main(int, char** argv) {
    // Before the keyring's password is read.
    platform::keepMemoryPrivate();
    // Before any thread starts.
    platform::shareHeapsBetweenThreads();
    // The program has no command line: the user's arguments are no options of Qt's
    // (-reverse, -qwindowtitle, ...). The desktop configures Qt through QT_* variables.
    // Before Qt, whose accessibility bridge and desktop services look for the bus.
    platform::keepFromLaunchingSessionBus();
    int qtArgumentCount = 1;
    char* qtArguments[] = {argv[0], nullptr};
    TApplication application(qtArgumentCount, qtArguments);
    QIcon icon;
    icon.addFile(QStringLiteral(":/MAINICON/48.png"));
    icon.addFile(QStringLiteral(":/MAINICON/32.png"));
    application.setWindowIcon(icon);

    // A missing library shows in the pane only when a search fails to connect; the
    // record says which library was loaded, or why none was.
    mysql::LoadClientLibrary();
    std::fprintf(stderr, "navlook: client library %s\n",
                 mysql::ClientLibraryReport(sessionCallsEntryPoint).c_str());

    int status = 0;
    {
        const TConnectionChoice connection = readWindowConnection();
        auto form1 = std::make_unique<TForm1>(connection);
        Form1 = form1.get();
        auto form2 = std::make_unique<TForm2>(form1.get());
        Form2 = form2.get();

        form1->show();
        // After the window shows, and gone before it: the keyring answers when it can.
        const TKeyringPassword keyring(*form1, connection);
        status = application.exec();

        Form2 = nullptr;
        Form1 = nullptr;
    }

    mysql::FreeClientLibrary();
    return status;
}
