/*
 * Stops a graphical start that has no display. The constructor ends the process at once when no
 * platform variable, display variable or -platform option is set. Otherwise it installs a handler
 * that turns Qt's fatal message into a one-line "no display" error with exit code 1. Passed, or
 * the destructor, puts the previous handler back.
 */
#include "ui/app/display_check.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace korvex::ui {
namespace {

// Also the program name printed in the message.
const char* checked_program = nullptr;  // while a check is under way
QtMessageHandler previous_handler = nullptr;

bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

[[noreturn]] void EndWithoutDisplay(const char* program, const std::string& reason) {
  std::fprintf(stderr, "%s: no display: %s\n", program, reason.c_str());
  std::fflush(stderr);
  // _Exit runs no atexit handlers or static destructors and does not flush stdio, hence the flush
  // before it.
  std::_Exit(1);
}

// The displays the environment names, for the message when none of them can be reached.
std::string NamedDisplays() {
  std::string named;
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    if (!IsSet(variable)) continue;
    if (!named.empty()) named += " or ";
    named += std::string(variable) + "=" + std::getenv(variable);
  }
  // Example: with only DISPLAY=:0 set this gives "DISPLAY=:0"; with both set, the two are joined
  // by " or ".
  return named.empty() ? "the platform chosen" : named;
}

void HandleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg && checked_program != nullptr) {
    const QString first_line = message.section('\n', 0, 0);
    EndWithoutDisplay(checked_program, "cannot connect to " + NamedDisplays() + " (" +
                                           first_line.toLocal8Bit().toStdString() + ")");
  }
  if (previous_handler != nullptr) {
    previous_handler(type, context, message);
  } else {
    // With no earlier handler, the message is printed in Qt's own format.
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
  }
}

}  // namespace

bool ChoosesPlatform(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // Both the separate form ("-platform xcb") and the "=" form ("-platform=xcb") count.
    for (const std::string_view option : {"-platform", "--platform"})
      if (argument == option || argument.starts_with(std::string(option) + "=")) return true;
  }
  return false;
}

std::string MissingDisplayReason(int argc, char** argv) {
  // Any of these means a platform was named, so the decision is left to Qt and its fatal message.
  if (IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") ||
      ChoosesPlatform(argc, argv))
    return {};
  return "neither DISPLAY nor WAYLAND_DISPLAY is set (QT_QPA_PLATFORM=offscreen runs without a "
         "screen)";
}

DisplayCheck::DisplayCheck(const char* program, int argc, char** argv) {
  const std::string reason = MissingDisplayReason(argc, argv);
  if (!reason.empty()) EndWithoutDisplay(program, reason);
  checked_program = program;
  previous_handler = qInstallMessageHandler(HandleMessage);
}

DisplayCheck::~DisplayCheck() { Passed(); }

void DisplayCheck::Passed() {
  if (checked_program == nullptr) return;
  checked_program = nullptr;
  qInstallMessageHandler(previous_handler);
}

}  // namespace korvex::ui
