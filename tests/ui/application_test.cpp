// The application object: the title of its message boxes and the default error
// handler that an error escaping an event handler reaches.
#include "platform/integer_conversion.h"
#include "ui/application_title.h"
#include <QTest>

#include "tests/ui/window_test_support.h"

using windowtest::BoxCloser;

namespace {

// An object whose event handler fails as the row-limit conversion does.
class ThrowingObject : public QObject {
  public:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) platform::strToInt("abc");
        return QObject::event(event);
    }
};

} // namespace

class ApplicationTest : public windowtest::WindowsFixture {
    Q_OBJECT

  private slots:
    // Qt Test runs the test of the same name, without _data, once for each row.
    void applicationTitleFollowsTheExecutableName_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain") << "/usr/bin/navlook"
                               << "Navlook";
        QTest::newRow("upper case with extension") << "C:/Tools/NAVLOOK.EXE"
                                                   << "Navlook";
        // The folder goes first, then everything from the first dot: nav.look.bin leaves nav,
        // shown as Nav.
        QTest::newRow("cut at the first dot") << "/opt/nav.look.bin"
                                              << "Nav";
        // Letters after the first become lower case; the hyphen and digit stay.
        QTest::newRow("mixed") << "./NavLook-2"
                               << "Navlook-2";
    }

    void applicationTitleFollowsTheExecutableName() {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(applicationTitleFor(path), title);
    }

    void errorEscapingAHandlerShowsTheErrorBoxAndGoesOn() {
        ThrowingObject receiver;
        // Has to exist before the event is sent, since the box appears during that call.
        BoxCloser closer;
        QEvent event(QEvent::User);
        // sendEvent returns only after the handler has run, so the checks can follow at once. An
        // exception that nothing caught on the way would come out here and the checks would not be
        // reached.
        QCoreApplication::sendEvent(&receiver, &event);
        QCOMPARE(closer.shown.size(), 1);
        QCOMPARE(closer.shown.first().text, QStringLiteral("'abc' is not a valid integer value."));
        QCOMPARE(closer.shown.first().title, applicationTitle());
        QCOMPARE(closer.shown.first().icon, QMessageBox::Critical);
        // The box must belong to the main window, although the failing object has no window.
        QCOMPARE(closer.shown.first().parent, FForm);
        QVERIFY(FForm->isVisible());
    }
};

int main(int argc, char** argv) {
    return windowtest::runWindowTest<ApplicationTest>(argc, argv);
}

#include "application_test.moc"
