// Qt's own texts follow the user's language: the notice's OK button and the context
// menus of the result pane and of an edit box. Qt reads the locale once, at start, so
// each language runs in a process of its own: this program started again as the child.
#include <cstdio>
#include <memory>

#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTest>

#include "app/application.h"
#include "db/mysql.h"
#include "tests/ui/window_test_support.h"
#include "ui/main.h"

namespace {

constexpr char ChildVariable[] = "NAVLOOK_QT_TEXTS_CHILD";

// The first entry of a text control's context menu is its undo.
QString undoText(QMenu* menu) {
    std::unique_ptr<QMenu> owned(menu);
    return menu->actions().isEmpty() ? QString()
                                     : menu->actions().first()->text().section(u'\t', 0, 0);
}

// Prints the OK button of the notice that a malformed time filter brings up, then the
// undo entries of the two context menus, one a line.
int showTexts(int argc, char** argv) {
    TApplication application(argc, argv);
    mysql::LoadClientLibrary("/nonexistent/libmariadb-missing.so.3"); // nothing to connect to
    TForm1 form(TConnectionChoice{});
    form.show();
    const windowtest::Form1Controls ui(form);
    ui.Edit1->setText("localhost");
    ui.Edit5->setText("2007-03-15");
    windowtest::BoxCloser closer;
    QTest::mouseClick(ui.Button3, Qt::LeftButton);
    const QString ok =
        closer.shown.isEmpty() ? QString("(no notice)") : closer.shown.first().okText;
    const QString lines = ok + u'\n' + undoText(ui.Memo1->createStandardContextMenu()) + u'\n' +
                          undoText(ui.Edit1->createStandardContextMenu()) + u'\n';
    std::fputs(lines.toUtf8().constData(), stdout);
    mysql::FreeClientLibrary();
    return 0;
}

} // namespace

class QtTextsTest : public QObject {
    Q_OBJECT

  private slots:
    void qtTextsFollowTheLanguage_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("language");  // LANGUAGE, unset when empty
        QTest::addColumn<QStringList>("texts"); // OK, the pane's undo, the box's undo
        QTest::newRow("Chinese desktop") << "zh_CN.UTF-8"
                                         << "" << QStringList{"确定", "撤消(&U)", "撤消(&U)"};
        QTest::newRow("C locale") << "C"
                                  << "" << QStringList{"OK", "&Undo", "&Undo"};
        // As gettext does, the C locale ignores a list of preferred languages.
        QTest::newRow("C locale, LANGUAGE zh_CN") << "C"
                                                  << "zh_CN" << QStringList{"OK", "&Undo", "&Undo"};
        QTest::newRow("English desktop") << "en_GB.UTF-8"
                                         << "" << QStringList{"OK", "&Undo", "&Undo"};
    }

    void qtTextsFollowTheLanguage() {
        QFETCH(QString, lang);
        QFETCH(QString, language);
        QFETCH(QStringList, texts);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            environment.remove(variable);
        environment.insert("LANG", lang);
        if (!language.isEmpty()) environment.insert("LANGUAGE", language);
        environment.insert(ChildVariable, "1");
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        const QString output = QString::fromUtf8(child.readAllStandardOutput());
        QCOMPARE(output.split(u'\n', Qt::SkipEmptyParts), texts);
    }
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(ChildVariable)) return showTexts(argc, argv);
    QCoreApplication application(argc, argv);
    QtTextsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "qt_texts_test.moc"
