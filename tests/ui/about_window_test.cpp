// The About window: one window, owned by the main window, brought to the front; its
// button opens the product's page and hides it; closing it never ends the application.
#include <QDesktopServices>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include "tests/ui/window_test_support.h"

namespace {

// Records the addresses that the desktop is asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> opened;
  public slots:
    void open(const QUrl& url) { opened.append(url); }
};

} // namespace

class AboutWindowTest : public windowtest::WindowsFixture {
    Q_OBJECT

  private slots:
    // The About window's QWindow counts as active while its owner is, so the tests wait
    // for the application's active window itself.
    void aboutIsOneWindowBroughtToTheFront() {
        QTest::mouseClick(FUi->Button2, Qt::LeftButton);
        QTRY_COMPARE(QApplication::activeWindow(), FAbout);
        FForm->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), FForm);
        QTest::mouseClick(FUi->Button2, Qt::LeftButton);
        QTRY_COMPARE(QApplication::activeWindow(), FAbout);
        int aboutWindows = 0;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (qobject_cast<TForm2*>(window) && window->isVisible()) ++aboutWindows;
        QCOMPARE(aboutWindows, 1);
        QCOMPARE(QApplication::focusWidget(), FAboutUi->Button1);
        QVERIFY(FForm->isEnabled()); // not modal
        // A window of the main window's, not one of the desktop's own.
        QVERIFY(FAbout->isWindow());
        QCOMPARE(FAbout->windowHandle()->transientParent(), FForm->windowHandle());
    }

    void aboutComesBackFromMinimised() {
        QTest::mouseClick(FUi->Button2, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(FAbout));
        FAbout->showMinimized();
        QVERIFY(FAbout->isMinimized());
        QTest::mouseClick(FUi->Button2, Qt::LeftButton);
        QVERIFY(!FAbout->isMinimized());
        QVERIFY(FAbout->isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), FAbout);
    }

    void webPageButtonOpensTheProductPageAndHides() {
        UrlRecorder recorder;
        QDesktopServices::setUrlHandler("http", &recorder, "open");
        QTest::mouseClick(FUi->Button2, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(FAbout));
        FAbout->move(600, 420);
        QTest::keyClick(FAboutUi->Button1, Qt::Key_Return);
        QDesktopServices::unsetUrlHandler("http");
        QCOMPARE(recorder.opened.size(), 1);
        QCOMPARE(recorder.opened.first().toString(),
                 QStringLiteral("http://www.example.org/article.asp?id=38"));
        QVERIFY(!FAbout->isVisible());

        QTest::mouseClick(FUi->Button2, Qt::LeftButton);
        QVERIFY(FAbout->isVisible());
        QCOMPARE(FAbout->pos(), QPoint(600, 420));
    }

    // Only a running event loop ends on the last window's close, so the closes happen
    // inside one; a guard ends the loop if the main window's close did not.
    void closingAboutKeepsTheApplicationAndClosingMainEndsIt() {
        QSignalSpy lastWindowClosed(qApp, &QGuiApplication::lastWindowClosed);
        int closedWithAboutAlone = -1;
        bool aboutOpenAtTheEnd = false;
        QTimer::singleShot(0, this, [&] {
            QTest::mouseClick(FUi->Button2, Qt::LeftButton);
            FAbout->close();
            closedWithAboutAlone = static_cast<int>(lastWindowClosed.count());
            QTest::mouseClick(FUi->Button2, Qt::LeftButton);
            aboutOpenAtTheEnd = FAbout->isVisible();
            FForm->close();
        });
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, qApp, &QCoreApplication::quit);
        guard.start(10000);
        QApplication::setQuitOnLastWindowClosed(true);
        QApplication::exec();
        QApplication::setQuitOnLastWindowClosed(false);
        QCOMPARE(closedWithAboutAlone, 0);
        QVERIFY(aboutOpenAtTheEnd);
        QCOMPARE(lastWindowClosed.count(), 1);
        QVERIFY(guard.isActive()); // the loop ended through the close, not the guard
    }
};

int main(int argc, char** argv) {
    return windowtest::runWindowTest<AboutWindowTest>(argc, argv);
}

#include "about_window_test.moc"
