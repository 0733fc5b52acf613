#pragma once

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <optional>

#include "models/library_item.h"
#include "models/model_enums.h"
#include "services/api_results.h"
#include "viewmodels/record_list_model.h"

class ApiService;
class SignalRService;

// What one library list shows; a new value on every change.
struct LibraryState {
    QList<LibraryItem> items;  // newest first
    bool isLoading = true;
    bool isLoadingMore = false;
    bool hasMore = false;
    std::optional<QString> error;
    LibraryFilter filter;
};

// Consecutive items of one calendar day, as the full library draws them.
struct LibraryDayGroup {
    QDate day;
    QList<LibraryItem> items;

    bool operator==(const LibraryDayGroup&) const = default;
};

// The day groups of a library list; rows keyed by their day.
class LibraryGroupsModel : public RecordListModel<LibraryDayGroup> {
    Q_OBJECT

public:
    enum Role { DayRole = Qt::UserRole + 1, DayLabelRole, ItemsRole, FirstRole };
    using RecordListModel::RecordListModel;

    static QList<LibraryDayGroup> groupsOf(const QList<LibraryItem>& items);
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QString keyOf(const LibraryDayGroup& row) const override {
        return row.day.toString(Qt::ISODate);
    }
};

// One list of a conversation's library (media, files or links), paged from the server and kept
// current by the hub. Keyed by conversation, kind and preview flag: the information panel's
// previews are short lists of their own.
class LibraryVM : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString conversationId READ conversationId CONSTANT)
    Q_PROPERTY(int kind READ kindValue CONSTANT)
    Q_PROPERTY(bool preview READ preview CONSTANT)
    Q_PROPERTY(LibraryGroupsModel* groups READ groups CONSTANT)
    Q_PROPERTY(QVariantList items READ itemValues NOTIFY stateChanged)
    Q_PROPERTY(int count READ count NOTIFY stateChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(bool isLoadingMore READ isLoadingMore NOTIFY stateChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY stateChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY stateChanged)
    Q_PROPERTY(bool filterEmpty READ filterEmpty NOTIFY stateChanged)
    Q_PROPERTY(QString senderId READ senderId NOTIFY stateChanged)
    Q_PROPERTY(QString fileType READ fileType NOTIFY stateChanged)
    Q_PROPERTY(QString dateLabel READ dateLabel NOTIFY stateChanged)
    Q_PROPERTY(QVariant from READ fromValue NOTIFY stateChanged)
    Q_PROPERTY(QVariant to READ toValue NOTIFY stateChanged)
    Q_PROPERTY(QString query READ query NOTIFY stateChanged)

public:
    static constexpr int kPageSize = 60;
    static constexpr int kMediaPreviewSize = 8;
    static constexpr int kOtherPreviewSize = 3;
    static constexpr std::chrono::milliseconds kSearchDelay{300};
    static inline const QString kLoadFailedText = QStringLiteral("Lỗi tải ảnh, file, link");

    LibraryVM(QString conversationId, LibraryKind kind, bool preview, ApiService& api,
              SignalRService& hub, QObject* parent = nullptr);
    ~LibraryVM() override;

    // The registry key: conversation id, kind name and "preview" or "", joined by "|".
    static QString keyOf(const QString& conversationId, LibraryKind kind, bool preview);
    struct Key {
        QString conversationId;
        LibraryKind kind;
        bool preview;
    };
    static std::optional<Key> parseKey(const QString& key);
    // The items a message gives in a list of `kind` (links of a text, or its pictures, videos
    // or files one by one; never voice notes).
    static QList<LibraryItem> itemsOf(const MessageDto& message, LibraryKind kind);
    // "Hôm nay", "Hôm qua", or "Ngày dd Tháng M" with " Năm yyyy" outside the current year.
    static QString dayLabel(const QDate& day, const QDate& today);

    const LibraryState& state() const { return m_state; }
    LibraryKind kind() const { return m_kind; }
    int pageSize() const;
    void setSearchDelay(std::chrono::milliseconds delay) { m_search.setInterval(delay); }

    QCoro::Task<void> load();
    QCoro::Task<void> loadMore();
    void setFilter(LibraryFilter filter);

    // For QML.
    Q_INVOKABLE void reload() { load(); }
    Q_INVOKABLE void loadMoreItems() { loadMore(); }
    // The search text becomes the filter's query once typing pauses.
    Q_INVOKABLE void search(const QString& text);
    // An empty text clears the type or the sender.
    Q_INVOKABLE void setFileType(const QString& type);
    Q_INVOKABLE void setSender(const QString& userId);
    // Null times clear that end; an empty label with both null clears the dates.
    Q_INVOKABLE void setDates(const QVariant& from, const QVariant& to, const QString& label);
    // The listed items with these keys, in the order given.
    Q_INVOKABLE QVariantList itemsWithKeys(const QStringList& keys) const;
    // The messages of the listed items, the set a viewer browses.
    Q_INVOKABLE QVariantList messages() const;

    QString conversationId() const { return m_conversationId; }
    int kindValue() const { return int(m_kind); }
    bool preview() const { return m_preview; }
    LibraryGroupsModel* groups() { return &m_groups; }
    QVariantList itemValues() const;
    int count() const { return int(m_state.items.size()); }
    bool isLoading() const { return m_state.isLoading; }
    bool isLoadingMore() const { return m_state.isLoadingMore; }
    bool hasMore() const { return m_state.hasMore; }
    QString errorText() const { return m_state.error.value_or(QString()); }
    bool filterEmpty() const;
    QString senderId() const { return m_state.filter.senderId.value_or(QString()); }
    QString fileType() const { return m_state.filter.fileType.value_or(QString()); }
    QString dateLabel() const { return m_state.filter.dateLabel.value_or(QString()); }
    QVariant fromValue() const;
    QVariant toValue() const;
    QString query() const { return m_state.filter.query; }

Q_SIGNALS:
    void stateChanged();
    // A first-page load finished (published or failed); tests and screens wait for it.
    void loaded();

private:
    struct Changes {
        std::optional<QList<LibraryItem>> items = std::nullopt;
        std::optional<bool> isLoading = std::nullopt;
        std::optional<bool> isLoadingMore = std::nullopt;
        std::optional<bool> hasMore = std::nullopt;
        std::optional<QString> error = std::nullopt;
        std::optional<LibraryFilter> filter = std::nullopt;
    };
    void publish(Changes changes);
    void insertLive(const MessageDto& message);
    void dropMessage(const QString& messageId);
    QList<LibraryItem> cut(QList<LibraryItem> items) const;

    QString m_conversationId;
    LibraryKind m_kind;
    bool m_preview;
    ApiService& m_api;
    SignalRService& m_hub;
    LibraryState m_state;
    LibraryGroupsModel m_groups;
    QTimer m_search;
    QString m_searchText;
    quint64 m_generation = 0;
    bool m_firstPageRunning = false;
    QList<QMetaObject::Connection> m_subscriptions;
};
