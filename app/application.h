// The application object: the one place where an error escaping an event handler is
// reported (see ui/handler_errors.h for how it gets here), after which the event loop
// goes on.
#pragma once

#include <QApplication>
#include <QTranslator>

class TApplication : public QApplication {
    Q_OBJECT
  public:
    // Loads Qt's own texts (buttons of the message boxes, context menus) in the user's
    // language, so that they match the windows' Chinese on a Chinese desktop.
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The default error handler: the message and a full stop in an error box.
    // The box stands over the main window, also when no window is active, as right
    // after a notice was dismissed.
    static void ShowException(const QString& message);

  private:
    QTranslator FQtTexts;
};
