#include <QtQuickTest/quicktest.h>

#include <QCoro/QCoroQml>
#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>

#include "app/app_context.h"
#include "app/client_app.h"
#include "app/icon_image_provider.h"
#include "models/message_details_dto.h"
#include "models/message_dto.h"
#include "models/reaction_dto.h"
#include "offline_qml_context.h"
#include "platform/preferences.h"
#include "platform/secure_store.h"

Q_IMPORT_QML_PLUGIN(KorviChatPlugin)

// Records built from JSON the way the server sends them, and local pictures to show.
class ElementsFixtures : public QObject {
    Q_OBJECT

public:
    explicit ElementsFixtures(QString folder) : m_folder(std::move(folder)) {}

    // A message from its server JSON; "sendStatus" ("sending" or "failed") marks an optimistic one.
    Q_INVOKABLE QVariant message(const QVariantMap& json) const {
        MessageDto m = MessageDto::fromJson(QJsonObject::fromVariantMap(json));
        const QString status = json.value(QStringLiteral("sendStatus")).toString();
        if (status == QLatin1String("sending")) m.sendStatus = MessageSendStatus::Sending;
        if (status == QLatin1String("failed")) m.sendStatus = MessageSendStatus::Failed;
        return QVariant::fromValue(m);
    }
    Q_INVOKABLE QVariant details(const QVariantMap& json) const {
        return QVariant::fromValue(MessageDetailsDto::fromJson(QJsonObject::fromVariantMap(json)));
    }
    Q_INVOKABLE QVariantList reactors(const QVariantList& json) const {
        QVariantList out;
        for (const QVariant& v : json)
            out.append(QVariant::fromValue(
                ReactionUserDto::fromJson(QJsonObject::fromVariantMap(v.toMap()))));
        return out;
    }
    // A w × h picture file of one colour; answers its file URL.
    Q_INVOKABLE QString picture(const QString& name, int w, int h, const QString& color) const {
        return QUrl::fromLocalFile(writeTestPicture(m_folder, name, w, h, color)).toString();
    }

private:
    QString m_folder;
};

class Setup : public OfflineQmlSetup {
    Q_OBJECT

public:
    Setup() : OfflineQmlSetup(QStringLiteral("Fixtures"), &m_helper) {}

private:
    ElementsFixtures m_helper{dataFolder()};
};

QUICK_TEST_MAIN_WITH_SETUP(elements, Setup)

#include "qml_elements_main.moc"
