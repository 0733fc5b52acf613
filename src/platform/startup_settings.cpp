#include "platform/startup_settings.h"

#include "platform/preferences.h"

StartupSettings::StartupSettings(Preferences& preferences, Autostart autostart, QObject* parent)
    : QObject(parent),
      m_preferences(preferences),
      m_entry(std::move(autostart)),
      m_autostart(m_entry.isEnabled()),
      m_closeToTray(closeToTrayIn(preferences)) {}

bool StartupSettings::closeToTrayIn(const Preferences& preferences) {
    return preferences.value(kCloseToTrayKey) == QStringLiteral("true");
}

bool StartupSettings::setAutostart(bool enabled) {
    const bool ok = m_entry.setEnabled(enabled);
    m_autostart = m_entry.isEnabled();
    Q_EMIT changed();
    return ok;
}

void StartupSettings::setCloseToTray(bool enabled) {
    m_preferences.setValue(kCloseToTrayKey,
                           enabled ? QStringLiteral("true") : QStringLiteral("false"));
    m_preferences.sync();
    if (enabled == m_closeToTray) return;
    m_closeToTray = enabled;
    Q_EMIT changed();
}
