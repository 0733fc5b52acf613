#pragma once

#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroQmlTask>
#include <QObject>
#include <QUrl>
#include <memory>

#include "services/session.h"

class QQmlEngine;
class QJSEngine;
class SecureStore;
class Preferences;

struct ClientConfig {
    QUrl baseUrl;
    QString versionName;
    int versionCode = 0;
};

// The root state container: owns the services for the life of the process.
class AppContext : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(AppSession* session READ session CONSTANT)
    Q_PROPERTY(QString versionName READ versionName CONSTANT)
    Q_PROPERTY(int versionCode READ versionCode CONSTANT)

public:
    AppContext(ClientConfig config, std::unique_ptr<SecureStore> secure,
               std::unique_ptr<Preferences> preferences, QObject* parent = nullptr);
    ~AppContext() override;

    static AppContext* create(QQmlEngine*, QJSEngine*);
    static AppContext* instance();

    AppSession* session() const { return m_session.get(); }
    QString versionName() const { return m_config.versionName; }
    int versionCode() const { return m_config.versionCode; }
    const ClientConfig& config() const { return m_config; }
    SecureStore& secureStore() const { return *m_secure; }
    Preferences& preferences() const { return *m_preferences; }

    // The single-sign-on token found at start; taken once by the splash screen.
    Q_INVOKABLE QVariant takePendingSsoToken();
    Q_INVOKABLE QVariant takePendingConversationId();

    // Answers whether a usable session exists after the automatic sign-in attempt.
    Q_INVOKABLE QCoro::QmlTask tryAutoLogin(const QVariant& ssoToken);
    // Disconnects from the server's real-time channel before the shell leaves the session.
    Q_INVOKABLE QCoro::QmlTask disconnectHub();

Q_SIGNALS:
    // The server refused to renew the session; the session has already been cleared.
    void sessionExpired();
    void openConversationRequested();
    void bringToFrontRequested();

private:
    QCoro::Task<bool> autoLogin(QVariant ssoToken);

    ClientConfig m_config;
    std::unique_ptr<SecureStore> m_secure;
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<AppSession> m_session;
};
