// The application-wide error handler of the windowed program. A failed command never ends the
// program: its exception is shown to the user in one message box, engine errors with a
// warning icon, every other error with an error icon, both captioned with the application's
// title. Commands report their exceptions through RunCommand; whatever else escapes an event
// handler is caught by the application object's notify.
#pragma once

#include <QApplication>
#include <exception>
#include <functional>
#include <string>

#include "platform/dialogs.h"

namespace korvex::ui {

// The text an error is shown with: a message whose last character sorts after "." in
// character order (a letter, a digit, "?") gets a full stop; one ending in ".", "!", ")" or
// another character that sorts before it is left as it is.
std::string ErrorMessageText(const std::string& message);

// Shows the exception with the application's display name as caption. Engine exceptions get
// the warning icon, everything else the error icon.
void ShowException(const std::exception_ptr& error, platform::Dialogs& dialogs);

// Runs a command of a window. What it raises is shown by the error handler right here, before
// it could travel through Qt's event delivery, which is not built to pass exceptions on (its
// objects on the way would be lost). Without an installed handler the exception goes on.
void RunCommand(const std::function<void()>& command);

// A command as a slot for connect(): RunCommand of `command`.
inline std::function<void()> Command(std::function<void()> command) {
  return [command = std::move(command)] { RunCommand(command); };
}

class KorvexApplication : public QApplication {
 public:
  KorvexApplication(int& argc, char** argv);

  // Where the error handler shows its boxes; null until the main window installs it, and
  // then exceptions travel on as Qt would let them.
  static void InstallErrorHandler(platform::Dialogs* dialogs);

  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace korvex::ui
