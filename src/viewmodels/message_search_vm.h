#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVariant>

#include "repositories/message_search_repository.h"
#include "viewmodels/message_search_model.h"

class AppSession;
class ConversationListVM;
class LocalDatabase;
class MessageRepository;
class OutboxVM;
class SignalRConnectedVM;

// The search over every message the client holds: the cache's full-text index, the outbox, and
// the older pages of the conversations opened from the results, which are fetched while online
// so that their older messages can be found too. Nothing is fetched for a conversation the user
// did not open from the results.
class MessageSearchVM : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
    Q_PROPERTY(QString senderId READ senderId NOTIFY filtersChanged)
    Q_PROPERTY(QString senderName READ senderName NOTIFY filtersChanged)
    Q_PROPERTY(QString conversationId READ conversationId NOTIFY filtersChanged)
    Q_PROPERTY(QString conversationName READ conversationName NOTIFY filtersChanged)
    Q_PROPERTY(bool filesOnly READ filesOnly NOTIFY filtersChanged)
    Q_PROPERTY(QString dateLabel READ dateLabel NOTIFY filtersChanged)
    Q_PROPERTY(bool hasFilters READ hasFilters NOTIFY filtersChanged)
    // Words or a filter that asks for messages.
    Q_PROPERTY(bool active READ active NOTIFY resultsChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY resultsChanged)
    Q_PROPERTY(bool isPaging READ isPaging NOTIFY resultsChanged)
    Q_PROPERTY(bool indexing READ indexing NOTIFY indexingChanged)
    Q_PROPERTY(int resultCount READ resultCount NOTIFY resultsChanged)
    // The folded words of the query that ran, for marking matches.
    Q_PROPERTY(QStringList terms READ terms NOTIFY resultsChanged)
    Q_PROPERTY(MessageSearchModel* results READ results CONSTANT)
    // [{ id, name }] of the conversations with results, and the one filtered by.
    Q_PROPERTY(QVariantList conversations READ conversations NOTIFY resultsChanged)
    // [{ id, name }] of the people who sent cached messages (after `loadSenders`).
    Q_PROPERTY(QVariantList senders READ senders NOTIFY sendersChanged)

public:
    static constexpr int kDebounceMs = 300;
    static constexpr int kLimit = 200;
    // Older pages fetched for one opening of a conversation from the results.
    static constexpr int kPagesPerOpen = 20;

    MessageSearchVM(AppSession& session, LocalDatabase& database, MessageRepository& messages,
                    ConversationListVM& list, OutboxVM* outbox, SignalRConnectedVM* hub,
                    QObject* parent = nullptr);
    ~MessageSearchVM() override;

    void setDebounceMs(int ms) { m_debounceMs = ms; }

    QString query() const { return m_query.text; }
    QString senderId() const { return m_query.senderId; }
    QString senderName() const { return m_senderName; }
    QString conversationId() const { return m_query.conversationId; }
    QString conversationName() const;
    bool filesOnly() const { return m_query.filesOnly; }
    QString dateLabel() const;
    bool hasFilters() const;
    bool active() const { return MessageSearchRepository::isSearch(m_query); }
    bool isSearching() const { return m_searching; }
    bool isPaging() const { return !m_paging.isEmpty(); }
    bool indexing() const;
    int resultCount() const { return int(m_found.size()); }
    QStringList terms() const { return m_terms; }
    MessageSearchModel* results() { return &m_model; }
    QVariantList senders() const;
    QVariantList conversations() const;
    const QList<MessageDto>& found() const { return m_found; }

    Q_INVOKABLE void setQuery(const QString& text);
    Q_INVOKABLE void setSender(const QString& id, const QString& name);
    Q_INVOKABLE void setConversation(const QString& id);
    Q_INVOKABLE void setFilesOnly(bool on);
    // Whole local days, first to last inclusive; invalid dates clear the range.
    Q_INVOKABLE void setDateRange(const QDateTime& first, const QDateTime& last);
    Q_INVOKABLE void clearFilters();
    Q_INVOKABLE void clear();
    Q_INVOKABLE void loadSenders();
    // The result row the user opens: its conversation is paged back while online. Answers the
    // message (for the chat's jump), or null for a heading or no row.
    Q_INVOKABLE QVariant open(int row);
    // Runs the search now (tests, Enter in the field).
    QCoro::Task<void> refresh();
    Q_INVOKABLE void runNow() { refresh(); }

Q_SIGNALS:
    void queryChanged();
    void filtersChanged();
    void resultsChanged();
    void indexingChanged();
    void sendersChanged();

private:
    void restart();
    bool heldMatches(const MessageDto& m) const;
    void publish();
    QCoro::Task<void> pageBack(QString conversationId);

    QPointer<AppSession> m_session;
    QPointer<LocalDatabase> m_database;
    QPointer<ConversationListVM> m_list;
    QPointer<OutboxVM> m_outbox;
    QPointer<SignalRConnectedVM> m_hub;
    QPointer<MessageRepository> m_messages;
    MessageSearchRepository m_repository;
    MessageSearchQuery m_query;
    QString m_senderName;
    QDateTime m_firstDay;
    QDateTime m_lastDay;
    QStringList m_terms;
    QList<MessageDto> m_cachedHits;
    QList<MessageDto> m_found;
    // Older pages fetched for conversations opened from the results, oldest first.
    QHash<QString, QList<MessageDto>> m_older;
    QSet<QString> m_historyEnded;
    QSet<QString> m_paging;
    QList<MessageSender> m_senders;
    MessageSearchModel m_model;
    QTimer m_debounce;
    int m_debounceMs = kDebounceMs;
    quint64 m_generation = 0;
    bool m_searching = false;
    bool m_quiet = false;
};
