// The application object of the windowed program. Every exception that reaches Qt's event
// delivery is caught here and shown to the user in one message box, so that a failed command
// never ends the program: engine errors with a warning icon, every other error with an error
// icon, both captioned with the application's title.
#pragma once

#include <QApplication>
#include <exception>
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

class KorvexApplication : public QApplication {
 public:
  KorvexApplication(int& argc, char** argv);

  // Where the error handler shows its boxes; null until the main window installs it, and
  // then exceptions travel on as Qt would let them.
  static void InstallErrorHandler(platform::Dialogs* dialogs);

  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace korvex::ui
