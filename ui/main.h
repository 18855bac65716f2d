// The main window: connection boxes, filter boxes, the result pane and three buttons.
// The design lives in main.ui; this class holds the handlers. The controls are the
// design's own and stay private to it: others find them by their designer names.
#pragma once

#include <memory>

#include <QWidget>

#include "db/connection_options.h"
#include "platform/settings.h"

namespace Ui {
class TForm1;
}

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // The connection boxes take the settings that are set; the others keep their
    // designed texts.
    explicit TForm1(const platform::ConnectionSettings& settings, QWidget* parent = nullptr);
    ~TForm1() override;

public slots:
    void FormCreate();
    void CB1Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();

private:
    std::unique_ptr<Ui::TForm1> ui;
    // How searches reach the server: the settings' waits, encryption and character set,
    // always on the designed port.
    TConnectionOptions FConnection;
};

// The application's main window, while it exists.
extern TForm1* Form1;
