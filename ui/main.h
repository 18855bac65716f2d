// The main window: connection boxes, filter boxes, the result pane and three buttons.
// The design lives in main.ui; this class holds the handlers.
#pragma once

#include <QWidget>

#include "db/connection_options.h"
#include "platform/settings.h"
#include "ui_main.h"

class TForm1 : public QWidget, public Ui::TForm1 {
    Q_OBJECT
public:
    // The connection boxes take the settings that are set; the others keep their
    // designed texts.
    explicit TForm1(const platform::ConnectionSettings& settings, QWidget* parent = nullptr);

public slots:
    void FormCreate();
    void CB1Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();

private:
    // How searches reach the server: the settings' waits, encryption and character set,
    // always on the designed port.
    TConnectionOptions FConnection;
};

// The application's main window, while it exists.
extern TForm1* Form1;
