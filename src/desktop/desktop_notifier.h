// Desktop notifications (org.freedesktop.Notifications on the session bus) with an
// "Open folder" action that opens the folder the notification names.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <string>

namespace korvex::desktop {

class DesktopNotifier : public QObject {
  Q_OBJECT

 public:
  // `open_folder` opens a folder in the file manager when the action is chosen.
  explicit DesktopNotifier(std::function<bool(const std::string&)> open_folder,
                           QObject* parent = nullptr);
  ~DesktopNotifier() override;

  // Shows a notification whose action opens `folder`. "" when it was shown, else why not.
  std::string Show(const std::string& summary, const std::string& body, const std::string& folder);

 private Q_SLOTS:
  void ActionInvoked(uint id, const QString& action);
  void NotificationClosed(uint id, uint reason);

 private:
  std::function<bool(const std::string&)> open_folder_;
  // The folder of each notification still shown, by its id.
  std::map<uint, std::string> folders_;
};

}  // namespace korvex::desktop
