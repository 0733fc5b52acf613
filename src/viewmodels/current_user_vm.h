#pragma once

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class AppSession;
class ApiService;

// Presence shown for the signed-in user. Enumerators are capitalised so that QML can name them.
namespace OnlineStatuses {
Q_NAMESPACE
enum class OnlineStatus { Online };
Q_ENUM_NS(OnlineStatus)
}  // namespace OnlineStatuses

using OnlineStatuses::OnlineStatus;

struct CurrentUserState {
    OnlineStatus status = OnlineStatus::Online;
    QString avatarUrl;  // "" for none
    bool isUploading = false;

    bool operator==(const CurrentUserState&) const = default;
};

// What the interface shows about the signed-in user, and changes of the user's picture.
class CurrentUserVM : public QObject {
    Q_OBJECT
    Q_PROPERTY(OnlineStatuses::OnlineStatus status READ status NOTIFY stateChanged)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY stateChanged)
    Q_PROPERTY(bool isUploading READ isUploading NOTIFY stateChanged)

public:
    // Lets the user pick a picture from a source ("gallery" or "camera"), scaled to at most
    // 512 pixels wide; gives the local file, or nothing when the user cancelled.
    using Picker = std::function<QCoro::Task<std::optional<QString>>(QString source)>;
    // Drops an address from the network image cache, so that views showing it load it again.
    using CacheEvictor = std::function<void(QString url)>;
    using Clock = std::function<qint64()>;  // milliseconds since the Unix epoch

    CurrentUserVM(AppSession& session, ApiService& api, Picker picker, CacheEvictor evictImage = {},
                  QObject* parent = nullptr);

    const CurrentUserState& state() const { return m_state; }
    OnlineStatus status() const { return m_state.status; }
    QString avatarUrl() const { return m_state.avatarUrl; }
    bool isUploading() const { return m_state.isUploading; }

    void setClock(Clock clock) { m_clock = std::move(clock); }

    // Whether the picture changed; QML calls it as `changeAvatar`.
    QCoro::Task<bool> pickAndUpload(QString source);
    Q_INVOKABLE QCoro::QmlTask changeAvatar(const QString& source);
    // The upload step alone, for a file the screen picked itself; false while another runs.
    QCoro::Task<bool> upload(QString path);
    Q_INVOKABLE QCoro::QmlTask uploadAvatarFile(const QString& path);
    // Whether the server removed it; QML calls it as `deleteAvatar`.
    QCoro::Task<bool> removeAvatar();
    Q_INVOKABLE QCoro::QmlTask deleteAvatar();
    // Takes the session's picture after something else changed it.
    Q_INVOKABLE void reSyncAvatar();

    // The address to store for the server's answer: the server keeps one address per user, so an
    // unchanged answer gets a "t=" query that makes every view load the new picture.
    static QString _avatarUrlFor(const QString& answer, const QString& current, qint64 nowMs);

Q_SIGNALS:
    void stateChanged();

private:
    void publish(CurrentUserState next);
    void evict(const QString& url) const;
    QCoro::Task<void> storeInSession(QString url);

    QPointer<AppSession> m_session;
    ApiService& m_api;
    Picker m_picker;
    CacheEvictor m_evictImage;
    Clock m_clock;
    CurrentUserState m_state;
};
