// The main window: connection boxes, filter boxes, the result pane and three buttons.
// The design lives in main.ui; this class holds the handlers. The controls are the
// design's own and stay private to it: others find them by their designer names.
#pragma once

#include <memory>
#include <string>

#include <QWidget>

#include "config/connection_settings.h"
#include "db/connection_options.h"
#include "search/search_run.h"

namespace Ui {
class TForm1;
}

class TForm1 : public QWidget {
    Q_OBJECT
  public:
    // The connection boxes take the host, user and password that connection chose; the
    // others keep their designed texts. Searches reach the server as its options say.
    explicit TForm1(const TConnectionChoice& connection, QWidget* parent = nullptr);
    ~TForm1() override;

  public slots:
    void FormCreate();
    void CB1Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();

  public:
    // The keyring's password of user, which came after the window opened. It goes into
    // the password box unless the user has typed there meanwhile, or the user name box no
    // longer holds that user; false when it did not.
    bool KeyringPasswordArrived(const std::string& user, const std::string& password);

  private:
    // After the count line of a failed search: why it failed, on one line.
    void ShowReason(const TSearchOutcome& outcome);

    std::unique_ptr<Ui::TForm1> FUi;
    // A search runs: its event loop delivers what is not input (an accessibility tool's
    // press, say), and no handler may run on it.
    bool FSearching = false;
    // How searches reach the server: the settings' waits, encryption and character set.
    TConnectionOptions FConnection;
};

// What the line that tells why a search failed starts with.
inline constexpr const char* ReasonPrefix = "原因：";

// The application's main window, while it exists.
extern TForm1* Form1;
