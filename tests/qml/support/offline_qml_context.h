#pragma once

#include <QColor>
#include <QCoro/QCoroQml>
#include <QDir>
#include <QImage>
#include <QObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <memory>

#include "app/app_context.h"
#include "app/asset_image_provider.h"
#include "app/client_app.h"
#include "app/icon_image_provider.h"
#include "platform/preferences.h"
#include "platform/secure_store.h"

// The application context of Qt Quick Tests: in-memory stores, a cache in `dataFolder`, and a
// server address where nothing listens, so every server call fails at once, as offline.
// `helperName` names the test's helper object in QML.
inline std::unique_ptr<AppContext> makeOfflineQmlContext(QQmlEngine* engine,
                                                         const QString& dataFolder,
                                                         const QString& helperName,
                                                         QObject* helper) {
    ClientConfig config = ClientApp::buildConfig();
    config.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:1/"));
    config.allowPlainHttpToLoopback = true;
    config.dataFolder = dataFolder;  // never the machine's own cache
    auto context = std::make_unique<AppContext>(config, std::make_unique<MemorySecureStore>(),
                                                std::make_unique<MemoryPreferences>());
    QCoro::Qml::registerTypes();
    engine->addImportPath(QStringLiteral("qrc:/"));
    engine->addImageProvider(QStringLiteral("icon"), new IconImageProvider);
    engine->addImageProvider(QStringLiteral("asset"), new AssetImageProvider);
    engine->addImageProvider(QStringLiteral("net"), context->makeImageProvider());
    engine->rootContext()->setContextProperty(helperName, helper);
    return context;
}

// A w × h picture file of one colour in `folder`; answers its path.
inline QString writeTestPicture(const QString& folder, const QString& name, int w, int h,
                                const QString& color) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(color));
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    image.save(path);
    return path;
}

// The set-up object of a Qt Quick Test main: the offline context with the test's helper object,
// named `helperName` in QML.
class OfflineQmlSetup : public QObject {
    Q_OBJECT

public:
    OfflineQmlSetup(QString helperName, QObject* helper)
        : m_helperName(std::move(helperName)), m_helper(helper) {}
    QString dataFolder() const { return m_dataFolder.path(); }

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine) {
        m_context = makeOfflineQmlContext(engine, m_dataFolder.path(), m_helperName, m_helper);
    }
    void cleanupTestCase() { m_context.reset(); }

private:
    QTemporaryDir m_dataFolder;
    QString m_helperName;
    QObject* m_helper;
    std::unique_ptr<AppContext> m_context;
};
