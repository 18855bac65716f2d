// The main window's password box from the desktop keyring, inside with-keyring's
// throwaway session. The window shows at once and the box fills when the keyring
// answers, unless the user has typed there or named another user meanwhile. A locked
// keyring's unlock prompt that is held open keeps neither the window from showing nor
// the user from typing; the record tells a prompt that was dismissed from one that could
// not open (with-keyring gives the keyring no display to show it on).
#include <cstdlib>
#include <memory>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QSignalSpy>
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

void storePassword(const char* password) {
    QCOMPARE(std::system(qPrintable(QStringLiteral("printf '%1' | secret-tool store "
                                                   "--label='NAVLOOK password' service navlook "
                                                   "user orv")
                                        .arg(password))),
             0);
}

// GNOME Keyring's prompter, in the place of the one that would show the unlock prompt:
// it takes the keyring's calls and answers none, so the prompt stays open as long as a
// user takes to answer it. The real prompter needs a display, which these tests on Qt's
// offscreen platform do not have (navlook_keyring_prompt.sh runs it on a virtual one).
class HeldPrompter : public QDBusVirtualObject {
  public:
    static constexpr const char* Name = "org.gnome.keyring.SystemPrompter";

    bool start() {
        return QDBusConnection::sessionBus().registerVirtualObject(
                   QStringLiteral("/org/gnome/keyring/Prompter"), this, QDBusConnection::SubPath) &&
               QDBusConnection::sessionBus().registerService(QString::fromLatin1(Name));
    }
    // The prompter leaves the bus, as one does whose user closed it.
    void leave() {
        QDBusConnection::sessionBus().unregisterService(QString::fromLatin1(Name));
        QDBusConnection::sessionBus().unregisterObject(
            QStringLiteral("/org/gnome/keyring/Prompter"), QDBusConnection::UnregisterTree);
    }
    ~HeldPrompter() override { leave(); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        if (message.type() == QDBusMessage::MethodCallMessage) ++calls;
        return true; // and no reply
    }
    QString introspect(const QString&) const override { return {}; }

    int calls = 0;
};

} // namespace

class KeyringWindowTest : public QObject {
    Q_OBJECT

    // The window as navlook opens it, with the keyring's look-up running.
    struct OpenWindow {
        std::unique_ptr<windowtest::StderrCapture> record =
            std::make_unique<windowtest::StderrCapture>();
        TConnectionChoice connection = readWindowConnection();
        TForm1 form{connection};
        windowtest::Form1Controls ui{form};
        std::unique_ptr<TKeyringPassword> keyring;
        void startKeyring() { keyring = std::make_unique<TKeyringPassword>(form, connection); }
        // Loosely bounded: only to show that the answer comes.
        bool waitForAnswer() {
            QSignalSpy spy(keyring.get(), &TKeyringPassword::answered);
            return keyring->Answered() || spy.wait(30000);
        }
    };

  private slots:
    void init() {
        if (keyringUnderTest().isEmpty()) QSKIP("runs inside with-keyring");
    }

    // In this order: the keyring is unlocked, then locked for good.
    void unlockedKeyringFillsThePasswordBoxUnlessChanged_data() {
        QTest::addColumn<QString>("typedPassword");
        QTest::addColumn<QString>("typedUser");
        QTest::addColumn<QString>("box");
        QTest::newRow("untouched") << ""
                                   << ""
                                   << "se cret";
        QTest::newRow("password typed first") << "mine"
                                              << ""
                                              << "mine";
        QTest::newRow("another user named first") << ""
                                                  << "root"
                                                  << "";
    }
    void unlockedKeyringFillsThePasswordBoxUnlessChanged() {
        if (keyringUnderTest() != "gnome-keyring") QSKIP("needs the keyring");
        QFETCH(QString, typedPassword);
        QFETCH(QString, typedUser);
        QFETCH(QString, box);
        storePassword("se cret");
        OpenWindow window;
        window.form.show();
        window.startKeyring();
        // Typed before the window's thread takes the answer, which waits in its queue.
        if (!typedUser.isEmpty()) {
            window.ui.Edit2->selectAll();
            QTest::keyClicks(window.ui.Edit2, typedUser);
        }
        if (!typedPassword.isEmpty()) QTest::keyClicks(window.ui.Edit3, typedPassword);
        QVERIFY(window.waitForAnswer());
        QCOMPARE(window.ui.Edit3->text(), box);
        const QString said = window.record->text();
        QCOMPARE(said.contains("came after the password or user name box was changed"),
                 box != "se cret");
        QVERIFY2(!said.contains("no password from the keyring"), qPrintable(said));
    }

    void heldUnlockPromptKeepsNeitherWindowNorUserWaiting() {
        if (keyringUnderTest() != "gnome-keyring") QSKIP("needs the keyring");
        lockKeyring();
        HeldPrompter prompter;
        QVERIFY(prompter.start());
        OpenWindow window;
        window.form.show();
        window.startKeyring();
        QTRY_VERIFY_WITH_TIMEOUT(prompter.calls > 0, 30000); // the prompt is up
        QVERIFY(QTest::qWaitForWindowExposed(&window.form));
        QVERIFY(!window.keyring->Answered());
        // The user types the password while the prompt waits; a search would take it.
        window.ui.Edit3->setFocus();
        QTest::keyClicks(window.ui.Edit3, "typed");
        QCOMPARE(window.ui.Edit3->text(), QStringLiteral("typed"));
        QVERIFY(!window.keyring->Answered());

        prompter.leave(); // the prompt goes without an answer
        QVERIFY(window.waitForAnswer());
        QCOMPARE(window.ui.Edit3->text(), QStringLiteral("typed"));
        const QString said = window.record->text();
        QVERIFY2(said.contains("navlook: no password from the keyring: the keyring stayed locked: "
                               "its unlock prompt was dismissed\n"),
                 qPrintable(said));
    }

    void closingTheWindowWithdrawsAHeldPrompt() {
        if (keyringUnderTest() != "gnome-keyring") QSKIP("needs the keyring");
        lockKeyring();
        HeldPrompter prompter;
        QVERIFY(prompter.start());
        OpenWindow window;
        window.startKeyring();
        QTRY_VERIFY_WITH_TIMEOUT(prompter.calls > 0, 30000);
        window.keyring.reset(); // as the window closes: a bounded wait, no hang
        QCOMPARE(window.ui.Edit3->text(), QString());
    }

    void unopenableUnlockPromptLeavesTheBoxEmptyAndSaysWhy() {
        if (keyringUnderTest() != "gnome-keyring") QSKIP("needs the keyring");
        lockKeyring();
        OpenWindow window;
        window.startKeyring();
        QVERIFY(window.waitForAnswer());
        QCOMPARE(window.ui.Edit3->text(), QString());
        const QString said = window.record->text();
        QVERIFY2(said.contains("navlook: no password from the keyring: the keyring stayed locked: "
                               "its unlock prompt could not open (no prompter came on the "
                               "session bus)\n"),
                 qPrintable(said));
    }

    void noSecretServiceLeavesTheBoxEmptyAndSaysWhy() {
        if (keyringUnderTest() != "none") QSKIP("needs a bus without a Secret Service");
        OpenWindow window;
        window.startKeyring();
        QVERIFY(window.waitForAnswer());
        QCOMPARE(window.ui.Edit3->text(), QString());
        const QString said = window.record->text();
        QVERIFY2(said.contains(
                     "navlook: no password from the keyring: no Secret Service on the session bus"),
                 qPrintable(said));
    }
};

int main(int argc, char** argv) {
    return windowtest::runWindowTest<KeyringWindowTest>(argc, argv);
}

#include "keyring_window_test.moc"
