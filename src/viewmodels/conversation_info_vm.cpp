#include "viewmodels/conversation_info_vm.h"

#include "services/api_service.h"
#include "services/session.h"
#include "services/signalr_service.h"
#include "utils/log_categories.h"
#include "viewmodels/conversation_list_vm.h"

namespace {

const QString kOk = QStringLiteral("ok");
const QString kError = QStringLiteral("error");

QVariantMap result(bool ok, const QString& failureText) {
    return {{kOk, ok}, {kError, ok ? QString() : failureText}};
}

}  // namespace

QDateTime ConversationInfoVM::untilTurnedOn() {
    return QDateTime(QDate(9999, 12, 31), QTime(0, 0), Qt::UTC);
}

QString ConversationInfoVM::muteStatus(const ConversationDto& conversation, const QDateTime& now) {
    if (!conversation.muteEndsAt) return {};
    const QDateTime end = conversation.muteEndsAt->toLocalTime();
    if (end.toUTC().date().year() >= untilTurnedOn().date().year())
        return QStringLiteral("Đã tắt đến khi bật lại");
    const bool today = end.date() == now.toLocalTime().date();
    return QStringLiteral("Tắt đến ") +
           end.toString(today ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm dd/MM"));
}

ConversationInfoVM::ConversationInfoVM(QString conversationId, AppSession& session, ApiService& api,
                                       SignalRService& hub, ConversationListVM& list,
                                       QObject* parent)
    : QObject(parent),
      m_id(std::move(conversationId)),
      m_session(&session),
      m_api(api),
      m_hub(&hub),
      m_list(&list) {
    connect(&list, &ConversationListVM::stateChanged, this, &ConversationInfoVM::refresh);
    m_conversation = list.find(m_id);
}

void ConversationInfoVM::refresh() {
    if (!m_list) return;
    std::optional<ConversationDto> next = m_list->find(m_id);
    if (!next) {
        // The panel keeps the last copy it showed for the moment it takes to close.
        if (m_conversation && !m_gone) {
            m_gone = true;
            Q_EMIT gone();
        }
        return;
    }
    m_gone = false;
    if (next == m_conversation) return;
    m_conversation = std::move(next);
    Q_EMIT changed();
}

QVariant ConversationInfoVM::conversationValue() const {
    return m_conversation ? QVariant::fromValue(*m_conversation) : QVariant();
}

bool ConversationInfoVM::isGroup() const {
    return m_conversation && m_conversation->type == ConversationType::Group;
}

const MemberDto* ConversationInfoVM::me() const {
    if (!m_conversation || !m_conversation->participants || !m_session) return nullptr;
    const QString myId = m_session->userId();
    for (const MemberDto& m : *m_conversation->participants)
        if (m.userId == myId) return &m;
    return nullptr;
}

bool ConversationInfoVM::amAdmin() const {
    const MemberDto* m = me();
    return isGroup() && m && m->isAdmin;
}

bool ConversationInfoVM::amFounder() const {
    const MemberDto* m = me();
    return isGroup() && m && m->isFounder;
}

QString ConversationInfoVM::muteStatusText() const {
    return m_conversation && m_conversation->isMuted() ? muteStatus(*m_conversation) : QString();
}

QString ConversationInfoVM::directUserId() const {
    if (!m_conversation || isGroup() || !m_conversation->participants || !m_session) return {};
    for (const MemberDto& m : *m_conversation->participants)
        if (m.userId != m_session->userId()) return m.userId;
    return {};
}

QList<MemberDto> ConversationInfoVM::orderedMembers() const {
    QList<MemberDto> out;
    if (!m_conversation || !m_conversation->participants) return out;
    if (const MemberDto* mine = me()) out.append(*mine);
    for (const MemberDto& m : *m_conversation->participants)
        if (!m_session || m.userId != m_session->userId()) out.append(m);
    return out;
}

QVariantMap ConversationInfoVM::rowOf(const MemberDto& m) const {
    const bool mine = m_session && m.userId == m_session->userId();
    const bool admin = amAdmin() && !mine;
    return {{QStringLiteral("userId"), m.userId},
            {QStringLiteral("displayName"), m.displayName},
            {QStringLiteral("avatarUrl"), m.avatarUrl},
            {QStringLiteral("isAdmin"), m.isAdmin || m.isFounder},
            {QStringLiteral("isFounder"), m.isFounder},
            {QStringLiteral("isMe"), mine},
            {QStringLiteral("canGrant"), admin && !m.isAdmin && !m.isFounder},
            {QStringLiteral("canRemove"), admin && !m.isAdmin && !m.isFounder},
            {QStringLiteral("canRevoke"), admin && m.isAdmin && !m.isFounder}};
}

QVariantList ConversationInfoVM::administrators() const {
    QVariantList founders, others;
    if (!isGroup()) return {};
    for (const MemberDto& m : orderedMembers()) {
        if (m.isFounder)
            founders.append(rowOf(m));
        else if (m.isAdmin)
            others.append(rowOf(m));
    }
    return founders + others;
}

QVariantList ConversationInfoVM::plainMembers() const {
    QVariantList out;
    if (!isGroup()) return out;
    for (const MemberDto& m : orderedMembers())
        if (!m.isAdmin && !m.isFounder) out.append(rowOf(m));
    return out;
}

QStringList ConversationInfoVM::memberIds() const {
    QStringList out;
    if (m_conversation && m_conversation->participants)
        for (const MemberDto& m : *m_conversation->participants) out.append(m.userId);
    return out;
}

QVariantList ConversationInfoVM::successorCandidates() const {
    QVariantList admins, rest;
    for (const MemberDto& m : orderedMembers()) {
        if (m_session && m.userId == m_session->userId()) continue;
        (m.isAdmin || m.isFounder ? admins : rest).append(rowOf(m));
    }
    return admins + rest;
}

QCoro::Task<QVariantMap> ConversationInfoVM::hubAnswer(ListCall call, QString failureText) {
    QPointer<ConversationListVM> list = m_list;
    if (!list) co_return result(false, failureText);
    const bool ok = co_await call(*list);
    co_return result(ok, failureText);
}

QCoro::QmlTask ConversationInfoVM::rename(const QString& name) {
    return renameTask(name);
}

QCoro::Task<QVariantMap> ConversationInfoVM::renameTask(QString name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed == this->name())
        co_return QVariantMap{{kOk, true}, {kError, QString()}, {QStringLiteral("sent"), false}};
    // Built before the wait: temporaries inside a co_await expression do not survive it here.
    QCoro::Task<QVariantMap> call = hubAnswer(
        [id = m_id, trimmed](ConversationListVM& l) { return l.renameGroup(id, trimmed); },
        QStringLiteral("Không đổi được tên nhóm, vui lòng thử lại"));
    QVariantMap answer = co_await std::move(call);
    answer.insert(QStringLiteral("sent"), true);
    co_return answer;
}

QCoro::QmlTask ConversationInfoVM::grantAdmin(const QString& userId) {
    return grantAdminTask(userId);
}

QCoro::Task<QVariantMap> ConversationInfoVM::grantAdminTask(QString userId) {
    return hubAnswer(
        [id = m_id, userId](ConversationListVM& l) { return l.grantAdmin(id, userId); },
        QStringLiteral("Không cấp được quyền quản trị, vui lòng thử lại"));
}

QCoro::QmlTask ConversationInfoVM::revokeAdmin(const QString& userId) {
    return revokeAdminTask(userId);
}

QCoro::Task<QVariantMap> ConversationInfoVM::revokeAdminTask(QString userId) {
    return hubAnswer(
        [id = m_id, userId](ConversationListVM& l) { return l.revokeAdmin(id, userId); },
        QStringLiteral("Không gỡ được quyền quản trị, vui lòng thử lại"));
}

QCoro::QmlTask ConversationInfoVM::removeMember(const QString& userId) {
    return removeMemberTask(userId);
}

QCoro::Task<QVariantMap> ConversationInfoVM::removeMemberTask(QString userId) {
    return hubAnswer(
        [id = m_id, userId](ConversationListVM& l) { return l.removeMember(id, userId); },
        QStringLiteral("Không xoá được thành viên, vui lòng thử lại"));
}

QCoro::QmlTask ConversationInfoVM::setClosed(bool closed) {
    return setClosedTask(closed);
}

QCoro::Task<QVariantMap> ConversationInfoVM::setClosedTask(bool closed) {
    return hubAnswer([id = m_id, closed](ConversationListVM& l) { return l.setClosed(id, closed); },
                     closed ? QStringLiteral("Không đóng được nhóm, vui lòng thử lại")
                            : QStringLiteral("Không mở lại được nhóm, vui lòng thử lại"));
}

QCoro::QmlTask ConversationInfoVM::deleteGroup() {
    return deleteGroupTask();
}

QCoro::Task<QVariantMap> ConversationInfoVM::deleteGroupTask() {
    return hubAnswer([id = m_id](ConversationListVM& l) { return l.deleteGroup(id); },
                     QStringLiteral("Không xoá được nhóm, vui lòng thử lại"));
}

QCoro::Task<QVariantMap> ConversationInfoVM::leaveTask(QString successorId) {
    QPointer<ConversationListVM> list = m_list;
    const QString id = m_id;
    if (!list) co_return result(false, QStringLiteral("Không rời được nhóm, vui lòng thử lại"));
    if (!successorId.isEmpty()) {
        const bool handedOver = co_await list->transferFounder(id, successorId);
        if (!handedOver || !list)
            co_return result(
                false, QStringLiteral("Không chuyển được quyền trưởng nhóm, vui lòng thử lại"));
    }
    const bool left = co_await list->leaveGroup(id);
    co_return result(left, QStringLiteral("Không rời được nhóm, vui lòng thử lại"));
}

QCoro::QmlTask ConversationInfoVM::leave(const QString& successorId) {
    return leaveTask(successorId);
}

QCoro::Task<int> ConversationInfoVM::addMembersTask(QStringList userIds) {
    QPointer<SignalRService> hub = m_hub;
    const QString id = m_id;
    int failed = 0;
    for (const QString& userId : userIds) {
        if (!hub) {
            ++failed;
            continue;
        }
        if (!co_await hub->addMemberToGroup(id, userId)) ++failed;
    }
    co_return failed;
}

QCoro::QmlTask ConversationInfoVM::addMembers(const QStringList& userIds) {
    return [](QCoro::Task<int> call) -> QCoro::Task<QVariantMap> {
        const int failed = co_await std::move(call);
        co_return QVariantMap{
            {QStringLiteral("failed"), failed},
            {kError, failed > 0
                         ? QStringLiteral("Không thêm được %1 người, vui lòng thử lại").arg(failed)
                         : QString()}};
    }(addMembersTask(userIds));
}

QCoro::Task<QVariantMap> ConversationInfoVM::avatarTask(bool remove, QString path) {
    QPointer<ConversationInfoVM> self(this);
    const QString failure = remove ? QStringLiteral("Không xoá được ảnh nhóm, vui lòng thử lại")
                                   : QStringLiteral("Không đổi được ảnh nhóm, vui lòng thử lại");
    m_avatarBusy = true;
    Q_EMIT avatarBusyChanged();
    bool ok = true;
    try {
        if (remove)
            co_await m_api.removeGroupAvatar(m_id);
        else
            co_await m_api.uploadGroupAvatar(m_id, path);
    } catch (const std::exception& e) {
        // The server's own words are not shown; the log keeps them.
        qCWarning(lcApi) << "Group picture error" << e.what();
        ok = false;
    }
    if (self) {
        m_avatarBusy = false;
        Q_EMIT avatarBusyChanged();
    }
    co_return result(ok, failure);
}

QCoro::QmlTask ConversationInfoVM::changeAvatar(const QString& imagePath) {
    return avatarTask(false, imagePath);
}

QCoro::QmlTask ConversationInfoVM::removeAvatar() {
    return avatarTask(true, {});
}
