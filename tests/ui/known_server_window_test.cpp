// The window remembers a server's certificate in the same file as navlook-search: its
// first search over TLS writes the entry, and once the server has been started again with
// another certificate its search is refused before the login, the reason on record as the
// window's other failures are.
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <sys/stat.h>

#include <QTest>

#include "app/window_connection.h"
#include "tests/reliability/certificates.h"
#include "tests/reliability/private_server.h"
#include "tests/support/program_run.h"
#include "tests/ui/window_test_support.h"
#include "ui/main.h"

using windowtest::paneLines;

class KnownServerWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<reliability::Certificates> FCertificates;
    std::unique_ptr<reliability::PrivateServer> FServer;
    std::string FHome;

    std::string serverOptions(const std::string& certificate) const {
        return "--ssl-cert=" + FCertificates->file(certificate + ".pem") +
               " --ssl-key=" + FCertificates->file(certificate + ".key");
    }

    // A search as the window makes one, from the settings that navlook reads; what it put
    // on record meanwhile.
    QString searchFromTheWindow(QStringList& lines) {
        windowtest::StderrCapture record;
        TForm1 form(readWindowConnection());
        const windowtest::Form1Controls ui(form);
        ui.Edit1->setText("127.0.0.1");
        ui.Edit2->setText("orv");
        ui.Edit3->setText("navlook-test");
        ui.Edit4->setText("0");
        for (QLineEdit* filter : {ui.Edit5, ui.Edit6, ui.Edit7})
            filter->clear();
        ui.Button3->click();
        lines = windowtest::paneLinesReasonsCut(ui.Memo1);
        return record.text();
    }

  private slots:
    void initTestCase() {
        FCertificates = std::make_unique<reliability::Certificates>(
            reliability::privateServersFolder() + "/known-server-window-certificates");
        FCertificates->makeCa("server-a");
        FCertificates->makeCa("server-b");
        setenv("TESTDB_PORT", "any", 1);
        FServer = std::make_unique<reliability::PrivateServer>("known-server-window",
                                                               serverOptions("server-a"));
        setenv("TESTDB_PORT", std::to_string(FServer->port()).c_str(), 1);
        FHome = testsupport::makeTempFolder("navlook-known-server-window");
        mkdir((FHome + "/navlook").c_str(), 0700);
        std::ofstream(FHome + "/navlook/navlook.conf")
            << "[connection]\nport=" << FServer->port() << "\n";
        chmod((FHome + "/navlook/navlook.conf").c_str(), 0600);
        setenv("XDG_CONFIG_HOME", FHome.c_str(), 1);
        setenv("XDG_STATE_HOME", (FHome + "/state").c_str(), 1);
    }
    void cleanupTestCase() {
        FServer.reset();
        unsetenv("TESTDB_PORT");
        FCertificates.reset();
        testsupport::removeFolder(FHome);
    }

    void firstSearchRemembersThenAnotherCertificateIsRefused() {
        QStringList lines;
        QString said = searchFromTheWindow(lines);
        QCOMPARE(lines, QStringList({"连接成功", "查询结果：8 条"}));
        std::ifstream file(FHome + "/state/navlook/known_servers");
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const std::string server = "127.0.0.1:" + std::to_string(FServer->port());
        QVERIFY2(text.find(server + " SHA256:") != std::string::npos, text.c_str());

        FServer->restart(serverOptions("server-b"));
        said = searchFromTheWindow(lines);
        QCOMPARE(lines, QStringList({"连接失败", "查询结果：-1 条", "原因：known server: 2026"}));
        QVERIFY2(said.contains(QString::fromStdString(
                     "navlook: known server: 2026 TLS/SSL error: the server at " + server +
                     " shows the certificate SHA256:")),
                 qPrintable(said));
        QVERIFY2(said.contains(QString::fromStdString("navlook-search --forget-server " + server)),
                 qPrintable(said));
    }
};

int main(int argc, char** argv) {
    return windowtest::runWindowTest<KnownServerWindowTest>(argc, argv);
}

#include "known_server_window_test.moc"
