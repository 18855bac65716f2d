// The main window's password box from the desktop keyring, inside with-keyring's
// throwaway session: filled from an unlocked keyring, left empty with the reason on
// record when the keyring is locked (its unlock prompt asked for, and dismissed: there
// is no display for it) or when there is no Secret Service at all.
#include <cstdlib>

#include <QTest>

#include "app/window_connection.h"
#include "tests/ui/window_test_support.h"

namespace {

QString keyringUnderTest() {
    return qEnvironmentVariable("NAVLOOK_TEST_KEYRING");
}

void lockKeyring() {
    QCOMPARE(std::system("dbus-send --session --print-reply=literal --dest=org.freedesktop.secrets "
                         "/org/freedesktop/secrets org.freedesktop.Secret.Service.Lock "
                         "array:objpath:/org/freedesktop/secrets/collection/login >/dev/null"),
             0);
}

} // namespace

class KeyringWindowTest : public QObject {
    Q_OBJECT

    // The window as navlook opens it, and what it put on record meanwhile.
    QString openWindowAndRecord(QString& password) {
        windowtest::StderrCapture record;
        TForm1 form(readWindowConnection());
        password = windowtest::Form1Controls(form).Edit3->text();
        return record.text();
    }

  private slots:
    void init() {
        if (keyringUnderTest().isEmpty()) QSKIP("runs inside with-keyring");
    }

    // In this order: the keyring is unlocked, then locked for good.
    void unlockedKeyringFillsThePasswordBox() {
        if (keyringUnderTest() != "gnome-keyring") QSKIP("needs the keyring");
        QCOMPARE(std::system("printf 'se cret' | secret-tool store --label='NAVLOOK password' "
                             "service navlook user orv"),
                 0);
        QString password;
        const QString said = openWindowAndRecord(password);
        QCOMPARE(password, QStringLiteral("se cret"));
        QVERIFY2(!said.contains("keyring"), qPrintable(said));
    }

    void lockedKeyringLeavesTheBoxEmptyAndSaysWhy() {
        if (keyringUnderTest() != "gnome-keyring") QSKIP("needs the keyring");
        lockKeyring();
        QString password;
        const QString said = openWindowAndRecord(password);
        QCOMPARE(password, QString());
        QVERIFY2(said.contains("navlook: no password from the keyring: the keyring stayed locked "
                               "(its unlock prompt was dismissed)\n"),
                 qPrintable(said));
    }

    void noSecretServiceLeavesTheBoxEmptyAndSaysWhy() {
        if (keyringUnderTest() != "none") QSKIP("needs a bus without a Secret Service");
        QString password;
        const QString said = openWindowAndRecord(password);
        QCOMPARE(password, QString());
        QVERIFY2(said.contains(
                     "navlook: no password from the keyring: no Secret Service on the session bus"),
                 qPrintable(said));
    }
};

int main(int argc, char** argv) {
    return windowtest::runWindowTest<KeyringWindowTest>(argc, argv);
}

#include "keyring_window_test.moc"
