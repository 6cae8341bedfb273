/*
 * Writes the application's messages to the error stream under a "korvex-convert:" prefix. Only
 * yes/no questions take an answer: the preset answer, else the user's reply on standard input when
 * asking is allowed, else No.
 */
#include "terminal_dialogs.h"

#include <iostream>
#include <string>

namespace korvex::tools {

using platform::DialogButtons;
using platform::DialogResult;

TerminalDialogs::TerminalDialogs(std::ostream& err, std::optional<bool> yes_no_answer,
                                 bool ask_user)
    : err_(err), yes_no_answer_(yes_no_answer), ask_user_(ask_user) {}

DialogResult TerminalDialogs::MessageBox(const std::string& caption, const std::string& text,
                                         platform::DialogIcon /*icon*/, DialogButtons buttons) {
  err_ << "korvex-convert: " << caption << ": " << text;
  if (buttons != DialogButtons::YesNo && buttons != DialogButtons::YesNoCancel) {
    err_ << "\n";
    return DialogResult::Ok;
  }
  // With no preset answer and asking allowed, the reply is read from standard input and nothing is
  // echoed, since the user's Enter ends the line.
  if (!yes_no_answer_ && ask_user_) return AskUser() ? DialogResult::Yes : DialogResult::No;
  // A preset answer wins over asking; with neither, the answer is No, echoed after the question.
  const bool yes = yes_no_answer_.value_or(false);
  err_ << (yes ? " yes\n" : " no\n");
  err_.flush();
  return yes ? DialogResult::Yes : DialogResult::No;
}

bool TerminalDialogs::AskUser() {
  err_ << " [y/n]";
  err_.flush();
  std::string reply;
  // Only exact "y", "yes", "n" or "no" are accepted; anything else repeats the prompt, and end of
  // input counts as No.
  while (std::getline(std::cin, reply)) {
    if (reply == "y" || reply == "yes") return true;
    if (reply == "n" || reply == "no") return false;
    err_ << "[y/n]";
    err_.flush();
  }
  return false;
}

std::vector<std::string> TerminalDialogs::OpenFiles(const std::string&,
                                                    const std::vector<platform::FileFilter>&,
                                                    const std::string&, bool, std::string&) {
  return {};
}

std::string TerminalDialogs::ChooseFolder(const std::string&, const std::string&) { return {}; }

}  // namespace korvex::tools
