// The main window's connection, from the user's settings and keyring, as it opens.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include <QObject>

#include "config/connection_settings.h"

class TForm1;

// Reads the settings file, and puts on record (standard error) which settings did not
// hold: the window has nowhere to show it. The password is not among them: it comes
// from the keyring later (TKeyringPassword), so that a keyring that takes its time, or
// waits for the user at its unlock prompt, does not keep the window from showing.
TConnectionChoice readWindowConnection();

// The keyring's password of the user whose name the window opened with, looked up on a
// thread of its own (asking a locked keyring to be unlocked: the desktop shows its own
// prompt) while the window is open and usable. A search started before the answer uses
// what the password box holds. The answer goes into the box only while the box still
// holds what the window opened with and the user name box that user: what the user typed
// meanwhile stands. Why the box stays empty goes on record.
class TKeyringPassword : public QObject {
    Q_OBJECT
  public:
    TKeyringPassword(TForm1& form, const TConnectionChoice& connection);
    // Stops a look-up still waiting (an unlock prompt still open is withdrawn) and
    // waits for its thread, a bounded wait.
    ~TKeyringPassword() override;

    // Whether the keyring has answered (and the answer was dealt with).
    bool Answered() const { return FAnswered; }

  signals:
    void answered();

  private:
    TForm1& FForm;
    std::string FUser;
    std::atomic<bool> FStop{false};
    bool FAnswered = false;
    std::thread FThread;
};
