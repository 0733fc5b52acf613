#pragma once

#include <QString>

class QWindow;

// The unread count on the window's taskbar button: the overlay icon on Windows, the launcher
// entry's count on Linux desktops that offer one (com.canonical.Unity.LauncherEntry over D-Bus).
namespace taskbar_badge {

inline constexpr const char* kLauncherPath = "/com/korvi/chat/launcherentry";
inline constexpr const char* kAppUri = "application://korvichat.desktop";

void show(QWindow* window, int count, const QString& description);
// Flashes the button and caption until the window comes to the front.
void flash(QWindow* window);

}  // namespace taskbar_badge
