#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

class Preferences;

// Per-conversation composer text, kept per user in the preferences. Changes are published at once
// and written after a short pause (or at flush and disposal).
class DraftsVM : public QObject {
    Q_OBJECT

public:
    static constexpr int kSaveDelayMs = 500;

    DraftsVM(const QString& userId, Preferences& preferences, QObject* parent = nullptr);
    ~DraftsVM() override;

    void setSaveDelayMs(int ms) { m_timer.setInterval(ms); }

    // Reads the stored drafts; drafts set before this keep their newer text.
    void load();
    const QHash<QString, QString>& drafts() const { return m_drafts; }
    Q_INVOKABLE QString draft(const QString& conversationId) const {
        return m_drafts.value(conversationId);
    }
    QString prefix() const { return m_prefix; }

    Q_INVOKABLE void set(const QString& conversationId, const QString& text);
    void flush();

Q_SIGNALS:
    void draftsChanged();

private:
    Preferences& m_preferences;
    QString m_prefix;
    QHash<QString, QString> m_drafts;
    QHash<QString, std::optional<QString>> m_pendingWrites;
    QTimer m_timer;
};
