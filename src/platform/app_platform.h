#pragma once

// Constants of the build: this client is the desktop application with the two-pane layout.
namespace AppPlatform {
inline constexpr bool isWindowsApp = true;
inline constexpr bool isAndroidApp = false;
inline constexpr bool useDesktopLayout = true;
}  // namespace AppPlatform
