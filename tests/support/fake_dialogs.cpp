/*
 * Records what each dialog call was asked and answers it from the reply queue for that dialog.
 * Once a queue is empty, the call gets a fallback answer: Ok, no files or an empty folder.
 */
#include "support/fake_dialogs.h"

namespace korvex::testing {

namespace {

// Takes the oldest queued reply, or returns fallback when none is left.
template <typename T>
T Next(std::deque<T>& replies, T fallback) {
  if (replies.empty()) return fallback;
  T reply = std::move(replies.front());
  replies.pop_front();
  return reply;
}

}  // namespace

platform::DialogResult FakeDialogs::MessageBox(const std::string& caption, const std::string& text,
                                               platform::DialogIcon icon,
                                               platform::DialogButtons buttons) {
  messages.push_back({caption, text, icon, buttons});
  return Next(message_replies, platform::DialogResult::Ok);
}

// filter is read as the dialog's initial filter and is changed to open_files_switch_to only when
// some files were chosen.
std::vector<std::string> FakeDialogs::OpenFiles(const std::string&,
                                                const std::vector<platform::FileFilter>& filters,
                                                const std::string&, bool multiple,
                                                std::string& filter) {
  open_files_multiple.push_back(multiple);
  open_files_initial_filters.push_back(filter);
  open_files_filters.push_back(filters);
  std::vector<std::string> files = Next(open_files_replies, {});
  if (!files.empty() && !open_files_switch_to.empty()) filter = open_files_switch_to;
  return files;
}

// An empty string stands for a dialog that was cancelled.
std::string FakeDialogs::ChooseFolder(const std::string&, const std::string& initial_folder) {
  folder_initials.push_back(initial_folder);
  return Next(folder_replies, std::string());
}

}  // namespace korvex::testing
