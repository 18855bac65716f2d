// The application object: the one place where an error escaping an event handler is
// reported (see ui/handler_errors.h for how it gets here), after which the event loop
// goes on.
#pragma once

#include <QApplication>

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The default error handler: the message and a full stop in an error box.
    static void ShowException(const QString& message);
};
