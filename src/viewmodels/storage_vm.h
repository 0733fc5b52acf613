#pragma once

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

#include "models/storage_item.h"
#include "services/api_results.h"
#include "services/upload_source.h"
#include "viewmodels/storage_items_model.h"

class ApiService;
class AppSession;
class SignalRService;

// What the personal storage screens show; a new value on every change.
struct StorageState {
    QList<StorageItemDto> items;  // oldest first
    bool isLoading = true;
    bool isLoadingOlder = false;
    bool hasMore = false;
    std::optional<QString> error;
    StorageFilter filter;
    QList<UploadSource> pendingFiles;
    QStringList pendingTags;
    std::optional<double> uploadProgress;  // 0..1 while files upload
};

// A recorded voice clip to keep in storage.
struct StorageVoiceClip {
    UploadSource file;
    std::chrono::microseconds duration{0};
    QString waveform;
};

// The filtered, paged personal storage list (newest at the bottom), its live updates, the
// composer's pending files and tags, and every item operation.
class StorageVM : public QObject {
    Q_OBJECT
    Q_PROPERTY(StorageItemsModel* items READ itemsModel CONSTANT)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY stateChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(bool isLoadingOlder READ isLoadingOlder NOTIFY stateChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY stateChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QString query READ query NOTIFY stateChanged)
    Q_PROPERTY(QStringList types READ types NOTIFY stateChanged)
    Q_PROPERTY(QStringList tags READ tags NOTIFY stateChanged)
    Q_PROPERTY(QVariant from READ fromValue NOTIFY stateChanged)
    Q_PROPERTY(QVariant to READ toValue NOTIFY stateChanged)
    Q_PROPERTY(QString dateLabel READ dateLabel NOTIFY stateChanged)
    Q_PROPERTY(bool trash READ trash NOTIFY stateChanged)
    Q_PROPERTY(bool hasConditions READ hasConditions NOTIFY stateChanged)
    Q_PROPERTY(QVariantList pendingFiles READ pendingFileValues NOTIFY stateChanged)
    Q_PROPERTY(int pendingFileCount READ pendingFileCount NOTIFY stateChanged)
    Q_PROPERTY(QStringList pendingTags READ pendingTags NOTIFY stateChanged)
    Q_PROPERTY(bool uploading READ uploading NOTIFY stateChanged)
    Q_PROPERTY(double uploadProgress READ uploadProgressValue NOTIFY stateChanged)

public:
    static constexpr int kPageSize = 50;
    static constexpr int kMaxPendingFiles = 30;
    static constexpr std::chrono::milliseconds kReloadInterval = std::chrono::hours(6);
    static constexpr std::chrono::milliseconds kSearchDelay{300};
    static inline const QString kLoadFailedText = QStringLiteral("Lỗi tải kho cá nhân");

    // `clearSelection` empties the storage screens' item selection.
    StorageVM(AppSession& session, ApiService& api, SignalRService& hub,
              std::function<void()> clearSelection = {}, QObject* parent = nullptr);
    ~StorageVM() override;

    const StorageState& state() const { return m_state; }
    StorageItemsModel* itemsModel() { return &m_model; }
    void setReloadInterval(std::chrono::milliseconds interval) { m_reload.setInterval(interval); }
    void setSearchDelay(std::chrono::milliseconds delay) { m_search.setInterval(delay); }

    QCoro::Task<void> load();
    QCoro::Task<void> loadOlder();
    void setFilter(StorageFilter filter);
    void setTrash(bool trash);
    int addPendingFiles(const QList<UploadSource>& files);
    void removePendingFileAt(int index);
    void clearPendingFiles();
    void setPendingTags(const QStringList& tags);
    QCoro::Task<void> send(QString text);
    QCoro::Task<void> sendVoice(StorageVoiceClip clip);
    QCoro::Task<void> update(StorageItemDto item, std::optional<QString> content, QStringList tags);
    QCoro::Task<void> remove(StorageItemDto item);  // to the trash
    QCoro::Task<void> restore(StorageItemDto item);
    QCoro::Task<void> purge(StorageItemDto item);
    QCoro::Task<void> deleteMany(QList<StorageItemDto> items);
    QCoro::Task<void> restoreMany(QList<StorageItemDto> items);
    QCoro::Task<void> purgeMany(QList<StorageItemDto> items);
    QCoro::Task<void> addTags(QList<StorageItemDto> items, QStringList tags);
    QCoro::Task<qint64> emptyTrash();
    QCoro::Task<bool> forward(StorageItemDto item, QString conversationId, QString note = {});

    // For QML. Operations answer {ok, error, value}.
    Q_INVOKABLE QCoro::QmlTask reload();
    Q_INVOKABLE void loadOlderItems();
    Q_INVOKABLE void setTrashShown(bool trash) { setTrash(trash); }
    // The search text becomes the filter's query once typing pauses.
    Q_INVOKABLE void search(const QString& text);
    Q_INVOKABLE void setTypes(const QStringList& types);
    Q_INVOKABLE void toggleTag(const QString& tag);
    Q_INVOKABLE void addFilterTag(const QString& tag);
    // Null times clear that end of the range.
    Q_INVOKABLE void setDates(const QVariant& from, const QVariant& to, const QString& label);
    Q_INVOKABLE void clearConditions();
    Q_INVOKABLE int addPendingFilePaths(const QStringList& paths);
    Q_INVOKABLE void removePendingFile(int index) { removePendingFileAt(index); }
    Q_INVOKABLE void clearPending() { clearPendingFiles(); }
    Q_INVOKABLE void setPendingTagList(const QStringList& tags) { setPendingTags(tags); }
    Q_INVOKABLE QCoro::QmlTask sendNote(const QString& text);
    Q_INVOKABLE QCoro::QmlTask sendVoiceFile(const QString& path, qint64 durationMs,
                                             const QString& waveform);
    Q_INVOKABLE QCoro::QmlTask updateItem(const QString& id, const QString& content,
                                          const QStringList& tags);
    Q_INVOKABLE QCoro::QmlTask deleteItems(const QStringList& ids);
    Q_INVOKABLE QCoro::QmlTask restoreItems(const QStringList& ids);
    Q_INVOKABLE QCoro::QmlTask purgeItems(const QStringList& ids);
    Q_INVOKABLE QCoro::QmlTask addTagsTo(const QStringList& ids, const QStringList& tags);
    Q_INVOKABLE QCoro::QmlTask emptyTrashNow();
    Q_INVOKABLE QCoro::QmlTask forwardItems(const QStringList& ids, const QString& conversationId,
                                            const QString& note);
    Q_INVOKABLE QVariant item(const QString& id) const;
    // The listed ids, oldest first.
    Q_INVOKABLE QStringList itemIds() const;
    // Pseudo-messages of the listed items, for the viewers and copying.
    Q_INVOKABLE QVariantList messagesOf(const QStringList& ids) const;
    // One pseudo-message per file of the listed items (albums split), for saving them.
    Q_INVOKABLE QVariantList fileMessagesOf(const QStringList& ids) const;
    // The chat message an item was saved from (its id and conversation), or null.
    Q_INVOKABLE QVariant sourceMessageOf(const QString& id) const;

    int itemCount() const { return int(m_state.items.size()); }
    bool isLoading() const { return m_state.isLoading; }
    bool isLoadingOlder() const { return m_state.isLoadingOlder; }
    bool hasMore() const { return m_state.hasMore; }
    QString errorText() const { return m_state.error.value_or(QString()); }
    QString query() const { return m_state.filter.query; }
    QStringList types() const { return m_state.filter.types; }
    QStringList tags() const { return m_state.filter.tags; }
    QVariant fromValue() const;
    QVariant toValue() const;
    QString dateLabel() const { return m_state.filter.dateLabel.value_or(QString()); }
    bool trash() const { return m_state.filter.trash; }
    bool hasConditions() const { return m_state.filter.hasConditions(); }
    QVariantList pendingFileValues() const;
    int pendingFileCount() const { return int(m_state.pendingFiles.size()); }
    QStringList pendingTags() const { return m_state.pendingTags; }
    bool uploading() const { return m_state.uploadProgress.has_value(); }
    double uploadProgressValue() const { return m_state.uploadProgress.value_or(0.0); }

Q_SIGNALS:
    void stateChanged();
    // A first-page load finished (published or failed); tests and screens wait for it.
    void loaded();

private:
    struct Changes {
        std::optional<QList<StorageItemDto>> items = std::nullopt;
        std::optional<bool> isLoading = std::nullopt;
        std::optional<bool> isLoadingOlder = std::nullopt;
        std::optional<bool> hasMore = std::nullopt;
        std::optional<QString> error = std::nullopt;
        std::optional<StorageFilter> filter = std::nullopt;
        std::optional<QList<UploadSource>> pendingFiles = std::nullopt;
        std::optional<QStringList> pendingTags = std::nullopt;
        std::optional<std::optional<double>> uploadProgress = std::nullopt;
    };
    void publish(Changes changes);
    void upsert(const StorageItemDto& item, bool created = false);
    void upsertAll(const QList<StorageItemDto>& items);
    void removeId(const QString& id);
    QCoro::Task<QList<StorageUploadDto>> uploadGroup(QList<UploadSource> files);
    QCoro::Task<bool> sendText(QString conversationId, QString text);
    QList<StorageItemDto> itemsOf(const QStringList& ids) const;
    StorageOwner owner() const;
    using Call = std::function<QCoro::Task<QVariant>()>;
    QCoro::Task<QVariantMap> answer(Call call);
    void startLoad();

    AppSession& m_session;
    ApiService& m_api;
    SignalRService& m_hub;
    std::function<void()> m_clearSelection;
    StorageState m_state;
    StorageItemsModel m_model;
    QTimer m_reload;
    QTimer m_search;
    QString m_searchText;
    quint64 m_generation = 0;
    QList<QMetaObject::Connection> m_subscriptions;
};
