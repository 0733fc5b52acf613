#include "viewmodels/current_user_vm.h"

#include <QDateTime>

#include "services/api_service.h"
#include "services/session.h"

CurrentUserVM::CurrentUserVM(AppSession& session, ApiService& api, Picker picker,
                             CacheEvictor evictImage, QObject* parent)
    : QObject(parent),
      m_session(&session),
      m_api(api),
      m_picker(std::move(picker)),
      m_evictImage(std::move(evictImage)),
      m_clock([] { return QDateTime::currentMSecsSinceEpoch(); }) {
    m_state.avatarUrl = session.avatarUrl();
}

void CurrentUserVM::publish(CurrentUserState next) {
    if (next == m_state) return;
    m_state = std::move(next);
    Q_EMIT stateChanged();
}

void CurrentUserVM::evict(const QString& url) const {
    if (!url.isEmpty() && m_evictImage) m_evictImage(url);
}

QString CurrentUserVM::_avatarUrlFor(const QString& answer, const QString& current, qint64 nowMs) {
    if (answer != current) return answer;
    const QChar separator = answer.contains(u'?') ? u'&' : u'?';
    return answer + separator + QStringLiteral("t=") + QString::number(nowMs);
}

QCoro::Task<void> CurrentUserVM::storeInSession(QString url) {
    if (!m_session) co_return;
    AppSession& s = *m_session;
    s.setIdentity(s.userId(), s.displayName(), url);
    co_await s.save();
}

QCoro::Task<bool> CurrentUserVM::pickAndUpload(QString source) {
    QPointer<CurrentUserVM> self(this);
    if (!m_picker) co_return false;
    std::optional<QString> path;
    try {
        path = co_await m_picker(source);
    } catch (const std::exception&) {
        path.reset();
    }
    if (!self || !path) co_return false;
    const bool uploaded = co_await upload(*path);
    co_return uploaded;
}

QCoro::QmlTask CurrentUserVM::uploadAvatarFile(const QString& path) {
    return upload(path);
}

QCoro::Task<bool> CurrentUserVM::upload(QString path) {
    QPointer<CurrentUserVM> self(this);
    if (m_state.isUploading) co_return false;
    CurrentUserState uploading = m_state;
    uploading.isUploading = true;
    publish(uploading);
    std::optional<QString> answer;
    bool failed = false;
    try {
        answer = co_await m_api.uploadAvatar(path);
    } catch (const std::exception&) {
        failed = true;
    }
    if (!self) co_return false;
    if (failed || !answer) {
        CurrentUserState done = m_state;
        done.isUploading = false;
        publish(done);
        co_return false;
    }

    const QString old = m_state.avatarUrl;
    const QString url = _avatarUrlFor(*answer, old, m_clock());
    evict(old);
    if (*answer != old) evict(*answer);
    try {
        co_await storeInSession(url);
    } catch (const std::exception&) {
        failed = true;
    }
    if (!self) co_return false;
    CurrentUserState done = m_state;
    done.isUploading = false;
    if (!failed) done.avatarUrl = url;
    publish(done);
    co_return !failed;
}

QCoro::QmlTask CurrentUserVM::changeAvatar(const QString& source) {
    return pickAndUpload(source);
}

QCoro::Task<bool> CurrentUserVM::removeAvatar() {
    QPointer<CurrentUserVM> self(this);
    CurrentUserState removing = m_state;
    removing.isUploading = true;
    publish(removing);
    bool failed = false;
    try {
        co_await m_api.removeAvatar();
    } catch (const std::exception&) {
        failed = true;
    }
    if (!self) co_return false;
    if (!failed) {
        evict(m_state.avatarUrl);
        try {
            const QString none;
            co_await storeInSession(none);
        } catch (const std::exception&) {
            failed = true;
        }
        if (!self) co_return false;
    }
    CurrentUserState done = m_state;
    done.isUploading = false;
    if (!failed) done.avatarUrl.clear();
    publish(done);
    co_return !failed;
}

QCoro::QmlTask CurrentUserVM::deleteAvatar() {
    return removeAvatar();
}

void CurrentUserVM::reSyncAvatar() {
    if (!m_session) return;
    CurrentUserState next = m_state;
    next.avatarUrl = m_session->avatarUrl();
    publish(next);
}
