#pragma once

// What the desktop's shell does for the program: addresses opened by the user's browser, and
// desktop shortcuts.

#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "ui/Ports.h"

namespace ui {

// Hands addresses to the system's default handler.
class TQtUrlOpener : public IUrlOpener {
 public:
  void Open(const std::string& address) override;
};

// Shell links: freedesktop desktop entries on Linux, shell link files on Windows.
class TDesktopShellLinks : public IShellLinks {
 public:
  std::unique_ptr<IShellLink> CreateLink() override;
  std::optional<std::string> SpecialFolderPath(int csidl) override;
};

#ifndef _WIN32
// The desktop-entry text for a link: UTF-8, the target as the one quoted word of Exec.
// name, target and workingDir are GBK bytes.
std::string DesktopEntryText(const std::string& name, const std::string& target,
                             const std::string& workingDir);
// The icon name a desktop entry carries: "qinghe-dict" once installed.
std::string DesktopEntryIcon();
// The folder a desktop shortcut goes to: the user's desktop as `xdg-user-dir DESKTOP` names
// it, or, when there is none, the user's application-menu folder (made if missing). Empty when
// neither can be had.
QString DesktopFolder();
#endif

}  // namespace ui
