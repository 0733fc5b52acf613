#pragma once

#include <QString>

// Constants of the build (CMake options). They live in one generated source file, so that a
// development build pointed at loopback rebuilds that file alone.
namespace BuildConfig {
QString chatBaseUrl();
QString updateBaseUrl();
QString tileUrl();
QString nominatimUrl();
int versionCode();
QString versionName();
// Plain HTTP to loopback is allowed only in development builds.
bool isDevelopmentBuild();
}  // namespace BuildConfig
