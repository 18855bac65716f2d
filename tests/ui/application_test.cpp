// The application object: the title of its message boxes and the default error
// handler that an error escaping an event handler reaches.
#include <QTest>
#include "platform/integer_conversion.h"
#include "ui/application_title.h"

#include "tests/ui/window_test_support.h"

using windowtest::TBoxCloser;

namespace {

// An object whose event handler fails as the row-limit conversion does.
class TThrowingObject : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) StrToInt("abc");
        return QObject::event(event);
    }
};

} // namespace

class ApplicationTest : public QObject {
    Q_OBJECT

    windowtest::TWindows windows;
    TForm1* form = nullptr;
    TForm2* about = nullptr;
    windowtest::TForm1Controls* ui = nullptr;
    windowtest::TForm2Controls* aboutUi = nullptr;

private slots:
    void init() {
        QVERIFY(windows.open());
        form = windows.form.get();
        about = windows.about.get();
        ui = windows.ui.get();
        aboutUi = windows.aboutUi.get();
    }

    void cleanup() { windows.close(); }

    void applicationTitleFollowsTheExecutableName_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain") << "/usr/bin/navlook" << "Navlook";
        QTest::newRow("upper case with extension") << "C:/Tools/NAVLOOK.EXE" << "Navlook";
        QTest::newRow("cut at the first dot") << "/opt/nav.look.bin" << "Nav";
        QTest::newRow("mixed") << "./NavLook-2" << "Navlook-2";
    }

    void applicationTitleFollowsTheExecutableName() {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(ApplicationTitleFor(path), title);
    }

    void errorEscapingAHandlerShowsTheErrorBoxAndGoesOn() {
        TThrowingObject receiver;
        TBoxCloser closer;
        QEvent event(QEvent::User);
        QCoreApplication::sendEvent(&receiver, &event);
        QCOMPARE(closer.shown.size(), 1);
        QCOMPARE(closer.shown.first().text, QStringLiteral("'abc' is not a valid integer value."));
        QCOMPARE(closer.shown.first().title, ApplicationTitle());
        QCOMPARE(closer.shown.first().icon, QMessageBox::Critical);
        QCOMPARE(closer.shown.first().parent, form);
        QVERIFY(form->isVisible());
    }
};

int main(int argc, char** argv) { return windowtest::runWindowTest<ApplicationTest>(argc, argv); }

#include "application_test.moc"
