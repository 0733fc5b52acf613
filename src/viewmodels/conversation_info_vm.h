#pragma once

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <functional>
#include <optional>

#include "models/conversation_dto.h"

class AppSession;
class ApiService;
class SignalRService;
class ConversationListVM;

// The information panel of one conversation: the list's newest copy of it, the signed-in user's
// role there, the members by section with the actions that role allows, and the administration
// calls. The server decides; the record changes only when its events reach the list.
class ConversationInfoVM : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString conversationId READ conversationId CONSTANT)
    Q_PROPERTY(bool exists READ exists NOTIFY changed)
    Q_PROPERTY(QVariant conversation READ conversationValue NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)
    Q_PROPERTY(bool isGroup READ isGroup NOTIFY changed)
    Q_PROPERTY(bool amAdmin READ amAdmin NOTIFY changed)
    Q_PROPERTY(bool amFounder READ amFounder NOTIFY changed)
    Q_PROPERTY(bool isLocked READ isLocked NOTIFY changed)
    Q_PROPERTY(bool isPinned READ isPinned NOTIFY changed)
    Q_PROPERTY(bool isMuted READ isMuted NOTIFY changed)
    Q_PROPERTY(QString muteStatus READ muteStatusText NOTIFY changed)
    // The other person of a direct conversation ("" for a group): the header's online dot.
    Q_PROPERTY(QString directUserId READ directUserId NOTIFY changed)
    // Member rows: {userId, displayName, avatarUrl, isAdmin, isFounder, isMe, canGrant,
    // canRevoke, canRemove}; founders first among the administrators, my own row first.
    Q_PROPERTY(QVariantList administrators READ administrators NOTIFY changed)
    Q_PROPERTY(QVariantList plainMembers READ plainMembers NOTIFY changed)
    Q_PROPERTY(QStringList memberIds READ memberIds NOTIFY changed)
    Q_PROPERTY(bool avatarBusy READ avatarBusy NOTIFY avatarBusyChanged)

public:
    // Muted until turned back on: 31 December 9999, 00:00 UTC.
    static QDateTime untilTurnedOn();
    // The tooltip of a muted conversation; `now` decides whether the date is shown.
    static QString muteStatus(const ConversationDto& conversation,
                              const QDateTime& now = QDateTime::currentDateTime());

    ConversationInfoVM(QString conversationId, AppSession& session, ApiService& api,
                       SignalRService& hub, ConversationListVM& list, QObject* parent = nullptr);

    QString conversationId() const { return m_id; }
    bool exists() const { return m_conversation.has_value(); }
    const std::optional<ConversationDto>& conversation() const { return m_conversation; }
    QVariant conversationValue() const;
    QString name() const { return m_conversation ? m_conversation->name : QString(); }
    QString avatarUrl() const { return m_conversation ? m_conversation->avatarUrl : QString(); }
    bool isGroup() const;
    bool amAdmin() const;
    bool amFounder() const;
    bool isLocked() const { return m_conversation && m_conversation->isLocked; }
    bool isPinned() const { return m_conversation && m_conversation->isPinned; }
    bool isMuted() const { return m_conversation && m_conversation->isMuted(); }
    QString muteStatusText() const;
    QString directUserId() const;
    QVariantList administrators() const;
    QVariantList plainMembers() const;
    QStringList memberIds() const;
    bool avatarBusy() const { return m_avatarBusy; }

    // The members who may take over the founder's role: administrators first, then the others.
    Q_INVOKABLE QVariantList successorCandidates() const;

    // Each answers {"ok": bool, "error": the failure text} and never fails.
    // Rename also answers "sent": false when the name is empty or unchanged (nothing is called).
    Q_INVOKABLE QCoro::QmlTask rename(const QString& name);
    Q_INVOKABLE QCoro::QmlTask grantAdmin(const QString& userId);
    Q_INVOKABLE QCoro::QmlTask revokeAdmin(const QString& userId);
    Q_INVOKABLE QCoro::QmlTask removeMember(const QString& userId);
    Q_INVOKABLE QCoro::QmlTask setClosed(bool closed);
    Q_INVOKABLE QCoro::QmlTask deleteGroup();
    // Leaves; with a successor, hands the founder's role over first.
    Q_INVOKABLE QCoro::QmlTask leave(const QString& successorId = {});
    // Adds each in order: {"failed": the number of refused additions, "error": its text or ""}.
    Q_INVOKABLE QCoro::QmlTask addMembers(const QStringList& userIds);
    Q_INVOKABLE QCoro::QmlTask changeAvatar(const QString& imagePath);
    Q_INVOKABLE QCoro::QmlTask removeAvatar();

    // The same for C++ callers.
    QCoro::Task<QVariantMap> renameTask(QString name);
    QCoro::Task<QVariantMap> grantAdminTask(QString userId);
    QCoro::Task<QVariantMap> revokeAdminTask(QString userId);
    QCoro::Task<QVariantMap> removeMemberTask(QString userId);
    QCoro::Task<QVariantMap> setClosedTask(bool closed);
    QCoro::Task<QVariantMap> deleteGroupTask();
    QCoro::Task<QVariantMap> leaveTask(QString successorId);
    QCoro::Task<int> addMembersTask(QStringList userIds);
    QCoro::Task<QVariantMap> avatarTask(bool remove, QString path);

Q_SIGNALS:
    void changed();
    // The conversation left the list (left, deleted, removed by others).
    void gone();
    void avatarBusyChanged();

private:
    void refresh();
    QVariantMap rowOf(const MemberDto& m) const;
    QList<MemberDto> orderedMembers() const;
    const MemberDto* me() const;
    using ListCall = std::function<QCoro::Task<bool>(ConversationListVM&)>;
    QCoro::Task<QVariantMap> hubAnswer(ListCall call, QString failureText);

    QString m_id;
    QPointer<AppSession> m_session;
    ApiService& m_api;
    QPointer<SignalRService> m_hub;
    QPointer<ConversationListVM> m_list;
    std::optional<ConversationDto> m_conversation;
    bool m_avatarBusy = false;
    bool m_gone = false;
};
