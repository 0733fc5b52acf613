#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class SingleInstance;

// Process-wide launch state of the desktop client: the single-sign-on token and the conversation
// that a start (or a later, forwarded start) asks to open.
class DesktopLaunch : public QObject {
    Q_OBJECT

public:
    enum class Outcome { Owner, Forwarded };

    static DesktopLaunch* instance();

    // "Korvi_Chat_" + USERNAME, so each operating-system user has an instance of their own.
    static QString instanceName();

    // `arguments` excludes the program name. Forwarded means another process owns the instance
    // and has received the arguments: this process must end before showing anything.
    static Outcome init(const QStringList& arguments);

    static std::optional<QString> _readSsoToken(const QStringList& arguments);
    static std::optional<QString> _readConversationId(const QStringList& arguments);
    // "--hidden" (any case, or "--hidden=true"/"1"): start in the tray, as the autostart entry
    // asks.
    static bool _readStartHidden(const QStringList& arguments);
    // This start asked to stay hidden.
    static bool startHidden();

    static std::optional<QString> takePendingSsoToken();
    static bool hasPendingSsoToken();
    static std::optional<QString> takePendingConversationId();
    static void requestOpenConversation(const QString& conversationId);

    // For tests: forget all pending values and stop listening.
    static void resetForTests();

Q_SIGNALS:
    void openConversationRequested();
    void bringToFrontRequested();

private:
    explicit DesktopLaunch(QObject* parent = nullptr);
    void onForwarded(const QStringList& arguments);

    std::optional<QString> m_pendingSsoToken;
    std::optional<QString> m_pendingConversationId;
    bool m_startHidden = false;
    SingleInstance* m_singleInstance = nullptr;
};
