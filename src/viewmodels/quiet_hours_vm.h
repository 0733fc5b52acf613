#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <functional>

class Preferences;

// Quiet hours: notifications paused for an hour, until tomorrow morning, or every day in a
// period the user sets (which may run over midnight). Only notifications and the taskbar flash
// stop; the unread count in the caption and on the taskbar still counts. Kept in the
// preferences store, so a pause survives a restart.
class QuietHoursVM : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool quiet READ quiet NOTIFY stateChanged)
    Q_PROPERTY(bool paused READ paused NOTIFY stateChanged)
    Q_PROPERTY(QDateTime pausedUntil READ pausedUntil NOTIFY stateChanged)
    Q_PROPERTY(bool dailyEnabled READ dailyEnabled NOTIFY stateChanged)
    Q_PROPERTY(int dailyStart READ dailyStart NOTIFY stateChanged)
    Q_PROPERTY(int dailyEnd READ dailyEnd NOTIFY stateChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY stateChanged)
    Q_PROPERTY(QString periodText READ periodText NOTIFY stateChanged)

public:
    using Clock = std::function<QDateTime()>;

    static inline const QString kPausedUntilKey = QStringLiteral("notifications_paused_until");
    static inline const QString kDailyEnabledKey = QStringLiteral("quiet_hours_enabled");
    static inline const QString kDailyStartKey = QStringLiteral("quiet_hours_start");
    static inline const QString kDailyEndKey = QStringLiteral("quiet_hours_end");
    static constexpr int kDefaultStart = 22 * 60;  // minutes after midnight
    static constexpr int kDefaultEnd = 7 * 60;
    static constexpr int kMorningHour = 8;
    // A pause asked for before this hour ends the same morning.
    static constexpr int kNightEndsHour = 4;
    static constexpr int kRefreshMs = 30'000;

    explicit QuietHoursVM(Preferences& preferences, Clock clock = {}, QObject* parent = nullptr);

    // Whether a notification would be held back now.
    bool quiet() const { return isQuietAt(now()); }
    bool isQuietAt(const QDateTime& moment) const;
    bool paused() const;
    QDateTime pausedUntil() const { return paused() ? m_pausedUntil : QDateTime(); }
    bool dailyEnabled() const { return m_dailyEnabled; }
    int dailyStart() const { return m_dailyStart; }
    int dailyEnd() const { return m_dailyEnd; }
    QString statusText() const;
    QString periodText() const;

    Q_INVOKABLE void pauseForOneHour();
    Q_INVOKABLE void pauseUntilTomorrowMorning();
    Q_INVOKABLE void resume();
    Q_INVOKABLE void setDailyEnabled(bool enabled);
    // Minutes after midnight; out-of-range values are refused.
    Q_INVOKABLE bool setDailyPeriod(int startMinutes, int endMinutes);

    // The period from `start` to `end` minutes holds `minutes` (over midnight when end < start;
    // empty when they are equal).
    static bool inPeriod(int minutes, int start, int end);
    // 08:00 of the next day, or of the same day for a pause asked for in the small hours.
    static QDateTime morningAfter(const QDateTime& moment);
    // "HH:mm" from minutes; minutes from "HH:mm" (-1 when unreadable).
    static QString timeText(int minutes);
    static int minutesOf(const QString& text);

Q_SIGNALS:
    void stateChanged();

private:
    QDateTime now() const;
    void pauseUntil(const QDateTime& until);
    void publish();

    Preferences& m_preferences;
    Clock m_clock;
    QDateTime m_pausedUntil;
    bool m_dailyEnabled = false;
    int m_dailyStart = kDefaultStart;
    int m_dailyEnd = kDefaultEnd;
    QTimer m_refresh;
    QString m_lastStatus;
    bool m_lastQuiet = false;
};
