/*
 * Turns exceptions from commands and event handlers into message boxes. RunCommand and notify both
 * catch everything and hand it to ShowException, which picks the text and the icon by rethrowing.
 * Both behave as plain calls while no Dialogs has been installed through InstallErrorHandler.
 */
#include "ui/app/korvex_application.h"

#include "engine/engine_exception.h"

namespace korvex::ui {

namespace {

// Set by InstallErrorHandler. RunCommand and notify read it to decide whether to catch at all.
platform::Dialogs* error_dialogs = nullptr;  // main thread

}  // namespace

std::string ErrorMessageText(const std::string& message) {
  // Example: "Disk full" ends in 'l', above '.', and gets "Disk full."; "Done!" keeps its '!'. The
  // unsigned compare puts every byte of 0x80 or more, as in UTF-8 text, above '.'.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

void ShowException(const std::exception_ptr& error, platform::Dialogs& dialogs) {
  std::string message;
  platform::DialogIcon icon = platform::DialogIcon::Error;
  try {
    // Rethrowing is how an exception_ptr is inspected; the first matching catch sets the text, and
    // only engine errors change the icon.
    std::rethrow_exception(error);
  } catch (const engine::EngineException& engine_error) {
    message = engine_error.what();
    icon = platform::DialogIcon::Warning;
  } catch (const std::exception& other) {
    message = other.what();
  } catch (...) {
    message = "An unknown error occurred";
  }
  dialogs.MessageBox(QApplication::applicationDisplayName().toStdString(),
                     ErrorMessageText(message), icon, platform::DialogButtons::Ok);
}

void RunCommand(const std::function<void()>& command) {
  if (!error_dialogs) return command();
  try {
    command();
  } catch (...) {
    ShowException(std::current_exception(), *error_dialogs);
  }
}

KorvexApplication::KorvexApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void KorvexApplication::InstallErrorHandler(platform::Dialogs* dialogs) { error_dialogs = dialogs; }

bool KorvexApplication::notify(QObject* receiver, QEvent* event) {
  if (!error_dialogs) return QApplication::notify(receiver, event);
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowException(std::current_exception(), *error_dialogs);
    // The event counts as not handled once its exception has been shown.
    return false;
  }
}

}  // namespace korvex::ui
