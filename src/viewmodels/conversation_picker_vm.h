#pragma once

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <optional>

#include "models/contact_dto.h"
#include "models/conversation_dto.h"

class AppSession;
class ApiService;
class SignalRService;
class ConversationListVM;

// The forward picker's state: the targets offered in its two tabs (conversations and the
// company directory), the ordered selection, and the send run that asks the screen to send to
// each chosen conversation in turn. One per opening of the dialog.
class ConversationPickerVM : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString currentConversationId READ currentConversationId WRITE
                   setCurrentConversationId NOTIFY targetsChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY targetsChanged)
    Q_PROPERTY(QVariantList conversationTargets READ conversationTargetValues NOTIFY targetsChanged)
    Q_PROPERTY(QVariantList directoryRows READ directoryRowValues NOTIFY targetsChanged)
    Q_PROPERTY(bool conversationsLoading READ conversationsLoading NOTIFY targetsChanged)
    Q_PROPERTY(bool directoryLoaded READ directoryLoaded NOTIFY targetsChanged)
    Q_PROPERTY(QVariantList selected READ selectedValues NOTIFY selectionChanged)
    Q_PROPERTY(QStringList selectedKeys READ selectedKeys NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(QString sendLabel READ sendLabel NOTIFY selectionChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    Q_PROPERTY(double progress READ progress NOTIFY sendingChanged)

public:
    static inline const QString kDisconnectedText = QStringLiteral("Mất kết nối, vui lòng thử lại");
    static inline const QString kOpenFailedText = QStringLiteral("Không mở được hội thoại");

    // A conversation, or a person to open a direct conversation with ("user:" + id).
    struct Target {
        QString key;
        QString title;
        QString avatarUrl;
        QString subtitle;
        QString onlineUserId;
        std::optional<ConversationDto> conversation;
        QString userId;
        QVariantMap toVariant() const;
    };
    struct DirectoryEntry {
        QString department;
        QString division;
        ContactDto contact;
    };

    ConversationPickerVM(AppSession& session, ApiService& api, SignalRService& hub,
                         ConversationListVM& list, QObject* parent = nullptr);

    QString currentConversationId() const { return m_current; }
    void setCurrentConversationId(const QString& id);
    QString query() const { return m_query; }
    void setQuery(const QString& query);
    bool conversationsLoading() const;
    bool directoryLoaded() const { return m_directory.has_value(); }
    bool sending() const { return m_sending; }
    double progress() const { return m_progress; }
    int selectedCount() const { return int(m_selection.size()); }
    QStringList selectedKeys() const;
    QString sendLabel() const;

    QList<Target> conversationTargets() const;
    // Department and division headings between the people, as {kind, text} or {kind: "target"}.
    QVariantList directoryRowValues() const;
    QList<Target> directoryTargets() const;
    const QList<Target>& selection() const { return m_selection; }

    // Loads the directory once; a failure leaves it empty.
    Q_INVOKABLE void loadDirectory();
    Q_INVOKABLE void toggle(const QString& key);
    Q_INVOKABLE bool isSelected(const QString& key) const;

    // Runs the send step for every selected target in order. Answers {ok, sent: [{id, name}]}:
    // ok when every target succeeded; the failed ones stay selected for a retry.
    QCoro::Task<QVariantMap> send(QString note);
    Q_INVOKABLE QCoro::QmlTask sendNote(const QString& note);
    // The screen's answer to stepRequested, and its progress within the step (0..1).
    Q_INVOKABLE void finishStep(int step, bool ok);
    Q_INVOKABLE void reportStepProgress(int step, double fraction);

Q_SIGNALS:
    void targetsChanged();
    void selectionChanged();
    void sendingChanged();
    // Send to this conversation; answer with finishStep(step, ok).
    void stepRequested(int step, const QString& conversationId, const QString& note);
    void stepFinished(int step);
    // A failure for the screen's error toast.
    void errorRaised(const QString& text);

private:
    QVariantList conversationTargetValues() const;
    QVariantList selectedValues() const;
    std::optional<Target> targetOf(const QString& key) const;
    QHash<QString, QString> directConversationByUser() const;
    QCoro::Task<void> fetchDirectory();
    QCoro::Task<bool> runStep(QString conversationId, QString note);
    void setProgress(double progress);

    QPointer<AppSession> m_session;
    ApiService& m_api;
    QPointer<SignalRService> m_hub;
    QPointer<ConversationListVM> m_list;
    QString m_current;
    QString m_query;
    std::optional<QList<DirectoryEntry>> m_directory;
    bool m_directoryRequested = false;
    QList<Target> m_selection;
    bool m_sending = false;
    double m_progress = 0;
    int m_targetIndex = 0;
    int m_targetCount = 1;
    int m_nextStep = 0;
    QHash<int, bool> m_answers;
};
