#include "viewmodels/conversation_picker_vm.h"

#include <QCoro/QCoroSignal>
#include <QLoggingCategory>
#include <QSet>

#include "services/api_service.h"
#include "services/session.h"
#include "services/signalr_service.h"
#include "utils/search_text.h"
#include "viewmodels/conversation_list_vm.h"

// Only the picker logs under this name.
Q_LOGGING_CATEGORY(lcConversationPicker, "ConversationPicker", QtWarningMsg)

namespace {

const QString kUserKeyPrefix = QStringLiteral("user:");

QString otherMemberOf(const ConversationDto& c, const QString& me) {
    if (!c.participants) return QString();
    for (const MemberDto& m : *c.participants)
        if (m.userId != me) return m.userId;
    return QString();
}

}  // namespace

QVariantMap ConversationPickerVM::Target::toVariant() const {
    return QVariantMap{{QStringLiteral("kind"), QStringLiteral("target")},
                       {QStringLiteral("key"), key},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("avatarUrl"), avatarUrl},
                       {QStringLiteral("subtitle"), subtitle},
                       {QStringLiteral("onlineUserId"), onlineUserId}};
}

ConversationPickerVM::ConversationPickerVM(AppSession& session, ApiService& api,
                                           SignalRService& hub, ConversationListVM& list,
                                           QObject* parent)
    : QObject(parent), m_session(&session), m_api(api), m_hub(&hub), m_list(&list) {
    connect(&list, &ConversationListVM::stateChanged, this, &ConversationPickerVM::targetsChanged);
}

void ConversationPickerVM::setCurrentConversationId(const QString& id) {
    if (id == m_current) return;
    m_current = id;
    emit targetsChanged();
}

void ConversationPickerVM::setQuery(const QString& query) {
    if (query == m_query) return;
    m_query = query;
    emit targetsChanged();
}

bool ConversationPickerVM::conversationsLoading() const {
    return m_list && m_list->isLoading();
}

QStringList ConversationPickerVM::selectedKeys() const {
    QStringList keys;
    for (const Target& t : m_selection) keys << t.key;
    return keys;
}

QString ConversationPickerVM::sendLabel() const {
    return m_selection.size() >= 2 ? QStringLiteral("Gửi (%1)").arg(m_selection.size())
                                   : QStringLiteral("Gửi");
}

QList<ConversationPickerVM::Target> ConversationPickerVM::conversationTargets() const {
    QList<Target> pinned, others;
    if (!m_list) return pinned;
    const QString me = m_session ? m_session->userId() : QString();
    const QString folded = search_text::foldForSearch(m_query.trimmed());
    for (const ConversationDto& c : m_list->state().conversations) {
        if (c.id == m_current || c.isLocked) continue;
        const bool direct = c.type == ConversationType::Direct;
        if (direct && !c.lastMessage) continue;
        if (!folded.isEmpty() && !search_text::foldForSearch(c.name).contains(folded)) continue;
        Target t;
        t.key = c.id;
        t.title = c.name;
        t.avatarUrl = c.avatarUrl;
        if (!direct)
            t.subtitle =
                QStringLiteral("%1 thành viên").arg(c.participants ? c.participants->size() : 0);
        else
            t.onlineUserId = otherMemberOf(c, me);
        t.conversation = c;
        (c.isPinned ? pinned : others).append(t);
    }
    return pinned + others;
}

QHash<QString, QString> ConversationPickerVM::directConversationByUser() const {
    QHash<QString, QString> byUser;
    if (!m_list) return byUser;
    const QString me = m_session ? m_session->userId() : QString();
    for (const ConversationDto& c : m_list->state().conversations) {
        if (c.type != ConversationType::Direct) continue;
        const QString other = otherMemberOf(c, me);
        if (!other.isEmpty() && !byUser.contains(other)) byUser.insert(other, c.id);
    }
    return byUser;
}

QList<ConversationPickerVM::Target> ConversationPickerVM::directoryTargets() const {
    QList<Target> out;
    if (!m_directory) return out;
    const QString me = m_session ? m_session->userId() : QString();
    const QHash<QString, QString> byUser = directConversationByUser();
    QSet<QString> seen;
    for (const DirectoryEntry& e : *m_directory) {
        const ContactDto& p = e.contact;
        if (p.userId == me || seen.contains(p.userId)) continue;
        seen.insert(p.userId);
        const QString existing = byUser.value(p.userId);
        if (!existing.isEmpty() && existing == m_current) continue;
        if (!search_text::contactMatches(m_query, e.department, e.division, p.email, p.displayName))
            continue;
        Target t;
        t.key = existing.isEmpty() ? kUserKeyPrefix + p.userId : existing;
        t.title = p.displayName;
        t.avatarUrl = p.avatarUrl;
        t.onlineUserId = p.userId;
        if (!existing.isEmpty() && m_list) t.conversation = m_list->find(existing);
        t.userId = p.userId;
        out.append(t);
    }
    return out;
}

QVariantList ConversationPickerVM::directoryRowValues() const {
    QVariantList rows;
    if (!m_directory) return rows;
    const QList<Target> targets = directoryTargets();
    QHash<QString, const DirectoryEntry*> entryOf;
    for (const DirectoryEntry& e : *m_directory)
        if (!entryOf.contains(e.contact.userId)) entryOf.insert(e.contact.userId, &e);
    std::optional<QString> department, division;
    for (const Target& t : targets) {
        const DirectoryEntry* e = entryOf.value(t.userId);
        if (!e) continue;
        if (e->department != department) {
            department = e->department;
            division.reset();
            rows << QVariantMap{{QStringLiteral("kind"), QStringLiteral("department")},
                                {QStringLiteral("text"), e->department}};
        }
        if (e->division != division) {
            division = e->division;
            rows << QVariantMap{{QStringLiteral("kind"), QStringLiteral("division")},
                                {QStringLiteral("text"), e->division}};
        }
        rows << t.toVariant();
    }
    return rows;
}

QVariantList ConversationPickerVM::conversationTargetValues() const {
    QVariantList out;
    for (const Target& t : conversationTargets()) out << t.toVariant();
    return out;
}

QVariantList ConversationPickerVM::selectedValues() const {
    QVariantList out;
    for (const Target& t : m_selection) out << t.toVariant();
    return out;
}

std::optional<ConversationPickerVM::Target> ConversationPickerVM::targetOf(
    const QString& key) const {
    for (const Target& t : conversationTargets())
        if (t.key == key) return t;
    for (const Target& t : directoryTargets())
        if (t.key == key) return t;
    return std::nullopt;
}

bool ConversationPickerVM::isSelected(const QString& key) const {
    for (const Target& t : m_selection)
        if (t.key == key) return true;
    return false;
}

void ConversationPickerVM::toggle(const QString& key) {
    if (m_sending) return;
    for (qsizetype i = 0; i < m_selection.size(); ++i) {
        if (m_selection[i].key != key) continue;
        m_selection.removeAt(i);
        emit selectionChanged();
        return;
    }
    const std::optional<Target> t = targetOf(key);
    if (!t) return;
    m_selection.append(*t);
    emit selectionChanged();
}

void ConversationPickerVM::loadDirectory() {
    if (m_directoryRequested) return;
    m_directoryRequested = true;
    fetchDirectory();
}

QCoro::Task<void> ConversationPickerVM::fetchDirectory() {
    QPointer<ConversationPickerVM> self(this);
    QList<DirectoryEntry> entries;
    try {
        const QList<DepartmentGroup> departments = co_await m_api.getContacts();
        for (const DepartmentGroup& d : departments)
            for (const DivisionGroup& v : d.divisions)
                for (const ContactDto& c : v.users) entries.append({d.department, v.division, c});
    } catch (const std::exception& e) {
        qCWarning(lcConversationPicker) << "Load contacts error" << e.what();
        entries.clear();
    }
    if (!self) co_return;
    m_directory = std::move(entries);
    emit targetsChanged();
}

void ConversationPickerVM::setProgress(double progress) {
    m_progress = progress;
    emit sendingChanged();
}

void ConversationPickerVM::finishStep(int step, bool ok) {
    m_answers.insert(step, ok);
    emit stepFinished(step);
}

void ConversationPickerVM::reportStepProgress(int step, double fraction) {
    if (!m_sending || step != m_nextStep - 1) return;
    setProgress((m_targetIndex + qBound(0.0, fraction, 1.0)) / m_targetCount);
}

QCoro::Task<bool> ConversationPickerVM::runStep(QString conversationId, QString note) {
    QPointer<ConversationPickerVM> self(this);
    const int step = m_nextStep++;
    emit stepRequested(step, conversationId, note);
    while (self && !m_answers.contains(step))
        co_await qCoro(this, &ConversationPickerVM::stepFinished);
    if (!self) co_return false;
    co_return m_answers.take(step);
}

QCoro::QmlTask ConversationPickerVM::sendNote(const QString& note) {
    return send(note);
}

QCoro::Task<QVariantMap> ConversationPickerVM::send(QString note) {
    QVariantMap out{{QStringLiteral("ok"), false}};
    if (m_selection.isEmpty() || m_sending) co_return out;
    if (!m_hub || !m_hub->isConnected()) {
        emit errorRaised(kDisconnectedText);
        co_return out;
    }
    QPointer<ConversationPickerVM> self(this);
    const QString trimmed = note.trimmed();
    const QList<Target> targets = m_selection;
    m_sending = true;
    m_targetCount = int(targets.size());
    setProgress(0);
    QList<Target> failed;
    QVariantList sent;
    for (int i = 0; i < targets.size(); ++i) {
        m_targetIndex = i;
        Target t = targets[i];
        if (!t.conversation && !t.userId.isEmpty() && m_list) {
            t.conversation = co_await m_list->openDirectConversation(t.userId);
            if (!self) co_return out;
        }
        bool ok = false;
        if (!t.conversation) {
            qCWarning(lcConversationPicker).noquote()
                << "Send to " + t.title + " error" << kOpenFailedText;
        } else {
            ok = co_await runStep(t.conversation->id, trimmed);
            if (!self) co_return out;
            if (!ok) qCWarning(lcConversationPicker).noquote() << "Send to " + t.title + " error";
        }
        if (ok)
            sent << QVariantMap{{QStringLiteral("id"), t.conversation->id},
                                {QStringLiteral("name"), t.conversation->name}};
        else
            failed << t;
        setProgress(double(i + 1) / m_targetCount);
    }
    m_sending = false;
    emit sendingChanged();
    if (!failed.isEmpty()) {
        QStringList titles;
        for (const Target& t : failed) titles << t.title;
        m_selection = failed;
        emit selectionChanged();
        emit errorRaised(QStringLiteral("Không gửi được tới ") + titles.join(QStringLiteral(", ")) +
                         QStringLiteral(", hãy thử lại"));
        co_return out;
    }
    out.insert(QStringLiteral("ok"), true);
    out.insert(QStringLiteral("sent"), sent);
    co_return out;
}
