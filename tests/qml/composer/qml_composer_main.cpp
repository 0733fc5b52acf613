#include <QtQuickTest/quicktest.h>
#include <sys/time.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QCoro/QCoroQml>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>

#include "app/app_context.h"
#include "app/client_app.h"
#include "app/icon_image_provider.h"
#include "models/message_dto.h"
#include "offline_qml_context.h"
#include "platform/preferences.h"
#include "platform/secure_store.h"

Q_IMPORT_QML_PLUGIN(KorviChatPlugin)

// What the composer tests need from outside QML: input-method events as a real input method
// sends them, the clipboard, and picture files.
class ComposerFixtures : public QObject {
    Q_OBJECT

public:
    explicit ComposerFixtures(QString folder) : m_folder(std::move(folder)) {}

    // Sends an input-method event to the item: `commit` goes into the text, `preedit` is the
    // text still being composed ("" ends the composition).
    Q_INVOKABLE void inputMethod(QObject* item, const QString& preedit, const QString& commit) {
        QList<QInputMethodEvent::Attribute> attributes;
        if (!preedit.isEmpty())
            attributes << QInputMethodEvent::Attribute(QInputMethodEvent::Cursor,
                                                       int(preedit.size()), 1, QVariant());
        QInputMethodEvent event(preedit, attributes);
        event.setCommitString(commit);
        QCoreApplication::sendEvent(item, &event);
    }
    Q_INVOKABLE void setClipboardText(const QString& text) {
        QGuiApplication::clipboard()->setText(text);
    }
    // A w × h picture file of one colour; answers its path.
    Q_INVOKABLE QString picture(const QString& name, int w, int h, const QString& color) const {
        return writeTestPicture(m_folder, name, w, h, color);
    }
    // A fresh pictures folder below the test's folder; answers its path.
    Q_INVOKABLE QString picturesFolder(const QString& name) const {
        const QString path = QDir(m_folder).filePath(name);
        QDir(path).removeRecursively();
        QDir().mkpath(path);
        return path;
    }
    // A picture in `folder` (made when missing) last changed `ageSeconds` ago, and the folder
    // changed at the same time.
    Q_INVOKABLE QString pictureAged(const QString& folder, const QString& name,
                                    int ageSeconds) const {
        QDir().mkpath(folder);
        const QString path = writeTestPicture(folder, name, 40, 30, QStringLiteral("#3366cc"));
        const QDateTime at = QDateTime::currentDateTime().addSecs(-ageSeconds);
        const timeval times[2] = {{at.toSecsSinceEpoch(), 0}, {at.toSecsSinceEpoch(), 0}};
        for (const QString& p : {path, folder}) ::utimes(QFile::encodeName(p).constData(), times);
        return path;
    }
    Q_INVOKABLE QString fileUrl(const QString& path) const {
        return QUrl::fromLocalFile(path).toString();
    }
    Q_INVOKABLE QVariant message(const QVariantMap& json) const {
        return QVariant::fromValue(MessageDto::fromJson(QJsonObject::fromVariantMap(json)));
    }

private:
    QString m_folder;
};

class Setup : public OfflineQmlSetup {
    Q_OBJECT

public:
    Setup() : OfflineQmlSetup(QStringLiteral("Fixtures"), &m_helper) {}

private:
    ComposerFixtures m_helper{dataFolder()};
};

QUICK_TEST_MAIN_WITH_SETUP(composer, Setup)

#include "qml_composer_main.moc"
