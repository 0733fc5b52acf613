#pragma once

#include <QObject>

#include "platform/autostart.h"

class Preferences;

// The profile's start-up choices: start with the system (the autostart entry itself is the
// setting), and whether closing the window keeps the client running in the tray.
class StartupSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool autostart READ autostart NOTIFY changed)
    Q_PROPERTY(bool closeToTray READ closeToTray NOTIFY changed)

public:
    static inline const QString kCloseToTrayKey = QStringLiteral("close_to_tray");

    StartupSettings(Preferences& preferences, Autostart autostart, QObject* parent = nullptr);

    bool autostart() const { return m_autostart; }
    bool closeToTray() const { return m_closeToTray; }
    static bool closeToTrayIn(const Preferences& preferences);

    // False when the entry could not be written or removed (the switch stays as it was).
    Q_INVOKABLE bool setAutostart(bool enabled);
    Q_INVOKABLE void setCloseToTray(bool enabled);

Q_SIGNALS:
    void changed();

private:
    Preferences& m_preferences;
    Autostart m_entry;
    bool m_autostart = false;
    bool m_closeToTray = false;
};
