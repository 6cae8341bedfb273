// The application's dialogs on a terminal: messages are printed, and a yes/no question is
// answered by the command line's answer, by the user when standard input is a terminal, or
// with No.
#pragma once

#include <iosfwd>
#include <optional>

#include "platform/dialogs.h"

namespace korvex::tools {

class TerminalDialogs : public platform::Dialogs {
 public:
  TerminalDialogs(std::ostream& err, std::optional<bool> yes_no_answer, bool ask_user);

  platform::DialogResult MessageBox(const std::string& caption, const std::string& text,
                                    platform::DialogIcon icon,
                                    platform::DialogButtons buttons) override;
  // Files and folders come from the command line: these never ask and return nothing.
  std::vector<std::string> OpenFiles(const std::string& caption,
                                     const std::vector<platform::FileFilter>& filters,
                                     const std::string& initial_folder, bool multiple,
                                     std::string& filter) override;
  std::string ChooseFolder(const std::string& caption, const std::string& initial_folder) override;

 private:
  bool AskUser();

  std::ostream& err_;
  std::optional<bool> yes_no_answer_;
  bool ask_user_;
};

}  // namespace korvex::tools
