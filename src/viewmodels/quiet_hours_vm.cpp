#include "viewmodels/quiet_hours_vm.h"

#include "platform/preferences.h"

QuietHoursVM::QuietHoursVM(Preferences& preferences, Clock clock, QObject* parent)
    : QObject(parent), m_preferences(preferences), m_clock(std::move(clock)) {
    if (const auto until = preferences.value(kPausedUntilKey)) {
        const QDateTime t = QDateTime::fromString(*until, Qt::ISODateWithMs);
        if (t.isValid()) m_pausedUntil = t.toLocalTime();
    }
    m_dailyEnabled = preferences.value(kDailyEnabledKey) == QStringLiteral("true");
    const int start = minutesOf(preferences.value(kDailyStartKey).value_or(QString()));
    const int end = minutesOf(preferences.value(kDailyEndKey).value_or(QString()));
    if (start >= 0 && end >= 0) {
        m_dailyStart = start;
        m_dailyEnd = end;
    }
    m_lastQuiet = quiet();
    m_lastStatus = statusText();
    // The shown state follows the clock: a pause runs out, a daily period begins.
    m_refresh.setInterval(kRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &QuietHoursVM::publish);
    m_refresh.start();
}

QDateTime QuietHoursVM::now() const {
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

bool QuietHoursVM::inPeriod(int minutes, int start, int end) {
    if (start == end) return false;
    if (start < end) return minutes >= start && minutes < end;
    return minutes >= start || minutes < end;
}

QDateTime QuietHoursVM::morningAfter(const QDateTime& moment) {
    const QDateTime local = moment.toLocalTime();
    const QDate day = local.time().hour() < kNightEndsHour ? local.date() : local.date().addDays(1);
    return QDateTime(day, QTime(kMorningHour, 0));
}

QString QuietHoursVM::timeText(int minutes) {
    return QTime(minutes / 60, minutes % 60).toString(QStringLiteral("HH:mm"));
}

int QuietHoursVM::minutesOf(const QString& text) {
    const QTime t = QTime::fromString(text.trimmed(), QStringLiteral("H:mm"));
    return t.isValid() ? t.hour() * 60 + t.minute() : -1;
}

bool QuietHoursVM::paused() const {
    return m_pausedUntil.isValid() && now() < m_pausedUntil;
}

bool QuietHoursVM::isQuietAt(const QDateTime& moment) const {
    if (m_pausedUntil.isValid() && moment < m_pausedUntil) return true;
    if (!m_dailyEnabled) return false;
    const QTime t = moment.toLocalTime().time();
    return inPeriod(t.hour() * 60 + t.minute(), m_dailyStart, m_dailyEnd);
}

QString QuietHoursVM::periodText() const {
    return timeText(m_dailyStart) + QStringLiteral(" – ") + timeText(m_dailyEnd);
}

QString QuietHoursVM::statusText() const {
    const QDateTime current = now();
    if (paused()) {
        const QString time = m_pausedUntil.toString(QStringLiteral("HH:mm"));
        const qint64 days = current.date().daysTo(m_pausedUntil.date());
        if (days == 0) return QStringLiteral("Tạm dừng đến ") + time;
        if (days == 1) return QStringLiteral("Tạm dừng đến ") + time + QStringLiteral(" sáng mai");
        return QStringLiteral("Tạm dừng đến ") + time + QStringLiteral(" ngày ") +
               m_pausedUntil.toString(QStringLiteral("dd/MM"));
    }
    if (isQuietAt(current)) return QStringLiteral("Giờ yên lặng đến ") + timeText(m_dailyEnd);
    return QStringLiteral("Đang nhận thông báo");
}

void QuietHoursVM::pauseUntil(const QDateTime& until) {
    m_pausedUntil = until;
    if (until.isValid())
        m_preferences.setValue(kPausedUntilKey, until.toUTC().toString(Qt::ISODateWithMs));
    else
        m_preferences.remove(kPausedUntilKey);
    m_preferences.sync();
    publish();
}

void QuietHoursVM::pauseForOneHour() {
    pauseUntil(now().addSecs(3600));
}

void QuietHoursVM::pauseUntilTomorrowMorning() {
    pauseUntil(morningAfter(now()));
}

void QuietHoursVM::resume() {
    pauseUntil(QDateTime());
}

void QuietHoursVM::setDailyEnabled(bool enabled) {
    m_preferences.setValue(kDailyEnabledKey,
                           enabled ? QStringLiteral("true") : QStringLiteral("false"));
    m_preferences.sync();
    m_dailyEnabled = enabled;
    publish();
}

bool QuietHoursVM::setDailyPeriod(int startMinutes, int endMinutes) {
    constexpr int kDay = 24 * 60;
    if (startMinutes < 0 || startMinutes >= kDay || endMinutes < 0 || endMinutes >= kDay)
        return false;
    m_dailyStart = startMinutes;
    m_dailyEnd = endMinutes;
    m_preferences.setValue(kDailyStartKey, timeText(startMinutes));
    m_preferences.setValue(kDailyEndKey, timeText(endMinutes));
    m_preferences.sync();
    publish();
    return true;
}

void QuietHoursVM::publish() {
    // Every change of the settings publishes; the clock's ticks only when something shows
    // differently.
    const bool q = quiet();
    const QString status = statusText();
    if (sender() == &m_refresh && q == m_lastQuiet && status == m_lastStatus) return;
    m_lastQuiet = q;
    m_lastStatus = status;
    Q_EMIT stateChanged();
}
