#include <QtQuickTest/quicktest.h>

#include <QCoro/QCoroQml>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>

#include "app/client_app.h"
#include "app/icon_image_provider.h"
#include "offline_qml_context.h"
#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "services/session.h"
#include "services/signalr_service.h"

Q_IMPORT_QML_PLUGIN(KorviChatPlugin)

// Gives the QML tests a root state container with in-memory stores they can fill.
class ShellTestHelper : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE void storeSession(const QString& userId) {
        auto& secure = static_cast<MemorySecureStore&>(AppContext::instance()->secureStore());
        auto& prefs = static_cast<MemoryPreferences&>(AppContext::instance()->preferences());
        secure.values = {{"accessToken", "a.b.c"}, {"refreshToken", "r"}};
        prefs.values = {{"userId", userId}, {"displayName", "Lan"}};
    }
    // Signed in without a server: only what the client does locally and with hub events shows.
    Q_INVOKABLE void setIdentity(const QString& userId) {
        AppContext::instance()->session()->setIdentity(userId, QStringLiteral("Lan"), {});
    }
    // A conversation the list learns of from the hub, with one message from someone else.
    Q_INVOKABLE void addConversation(const QString& id, const QString& name, bool group) {
        ConversationDto c;
        c.id = id;
        c.name = name;
        c.type = group ? ConversationType::Group : ConversationType::Direct;
        Q_EMIT AppContext::instance()->signalR()->conversationCreated(c);
        MessageDto m;
        m.id = id + QStringLiteral("-m");
        m.conversationId = id;
        m.senderId = QStringLiteral("someone");
        m.content = QStringLiteral("Chào bạn");
        m.sentAt = QDateTime::currentDateTime();
        Q_EMIT AppContext::instance()->signalR()->messageReceived(m);
    }
    Q_INVOKABLE void forgetSession() {
        static_cast<MemorySecureStore&>(AppContext::instance()->secureStore()).values.clear();
        static_cast<MemoryPreferences&>(AppContext::instance()->preferences()).values.clear();
    }
};

class Setup : public OfflineQmlSetup {
    Q_OBJECT

public:
    Setup() : OfflineQmlSetup(QStringLiteral("ShellTest"), &m_helper) {}

private:
    ShellTestHelper m_helper;
};

QUICK_TEST_MAIN_WITH_SETUP(shell, Setup)

#include "qml_test_main.moc"
