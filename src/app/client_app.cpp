#include "app/client_app.h"

#include <QCoreApplication>
#include <QCoro/QCoroQml>
#include <QEventLoop>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QResource>
#include <QTimer>
#include <QTranslator>

#include "app/asset_image_provider.h"
#include "app/icon_image_provider.h"
#include "app/ui_text.h"
#include "build_config.h"
#include "platform/desktop_launch.h"
#include "platform/desktop_window.h"
#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "services/proxy_choice.h"
#include "services/tls_trust.h"
#include "utils/log_categories.h"

ClientApp::ClientApp(ClientAppOptions options) : m_options(std::move(options)) {}

ClientApp::~ClientApp() {
    // Screens go before the services they read.
    m_homeTypes.reset();
    m_engine.reset();
    m_desktopWindow.reset();
    m_context.reset();
}

ClientConfig ClientApp::buildConfig() {
    ClientConfig config{QUrl(BuildConfig::chatBaseUrl()), BuildConfig::versionName(),
                        BuildConfig::versionCode(), BuildConfig::isDevelopmentBuild()};
    config.extraAuthorities = TlsTrust::developmentAuthorities(BuildConfig::isDevelopmentBuild());
    config.updateBaseUrl = QUrl(BuildConfig::updateBaseUrl());
    return config;
}

void ClientApp::prepareProcess() {
    QCoreApplication::setOrganizationName(QStringLiteral("Korvi"));
    QCoreApplication::setApplicationName(QStringLiteral("Korvi Chat"));
    QCoreApplication::setApplicationVersion(BuildConfig::versionName());
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // Recording and playback run on GStreamer: Qt's other backend here ends the process when
    // the machine has no audio device.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "gstreamer");
    // The scene graph sizes its shared texture for small pictures from the window (2048x1024 for
    // a 1280x800 window, 16 MB at full HD), and a software renderer keeps all of it in the
    // process. Icons and avatars fit in a quarter megapixel; larger pictures get their own.
    if (!qEnvironmentVariableIsSet("QSG_ATLAS_WIDTH")) qputenv("QSG_ATLAS_WIDTH", "512");
    if (!qEnvironmentVariableIsSet("QSG_ATLAS_HEIGHT")) qputenv("QSG_ATLAS_HEIGHT", "512");
}

void ClientApp::loadFonts() {
    const char* files[] = {"BeVietnamPro_400Regular.ttf",
                           "BeVietnamPro_500Medium.ttf",
                           "BeVietnamPro_600SemiBold.ttf",
                           "BeVietnamPro_700Bold.ttf",
                           "BeVietnamPro_400Regular_Italic.ttf",
                           "Oswald_500Medium.ttf",
                           "Oswald_600SemiBold.ttf",
                           "NotoColorEmoji.ttf"};
    for (const char* file : files) {
        const QString path = QStringLiteral(":/fonts/") + QLatin1String(file);
        // The fonts are stored uncompressed in the program: handed over in place, only the pages
        // of the glyphs drawn are read, instead of a heap copy of every font (11 MB of emoji).
        const QResource resource(path);
        const int id =
            resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression
                ? QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
                      reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size())))
                : QFontDatabase::addApplicationFont(path);
        if (id < 0) qWarning() << "Font not loaded" << file;
    }
    // Emoji come from the bundled colour font ahead of any system font.
    QFont font(QStringList{QStringLiteral("Be Vietnam Pro"), QStringLiteral("Noto Color Emoji")});
    // Measured before our own font replaces the system's, once per process.
    static const qreal systemScale = UiText::textScaleOf(QGuiApplication::font());
    UiText::setTextScale(systemScale);
    font.setPixelSize(qRound(14 * systemScale));
    font.setStyleStrategy(QFont::PreferQuality);
    QGuiApplication::setFont(font);
}

void ClientApp::installTranslations() {
    // The toolkit's own controls speak Vietnamese too.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QLocale(QLocale::Vietnamese, QLocale::Vietnam), QStringLiteral("qt"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    }
}

bool ClientApp::start() {
    QLocale::setDefault(QLocale(QLocale::Vietnamese, QLocale::Vietnam));
    installTranslations();
    QCoro::Qml::registerTypes();
    // One proxy choice for every connection the client makes: the proxy variables, else the
    // desktop's settings.
    ProxyChoice::install(m_options.proxy);

    std::unique_ptr<SecureStore> secure;
    std::unique_ptr<Preferences> preferences;
    if (m_options.makeSecureStore && m_options.makePreferences) {
        secure = m_options.makeSecureStore();
        preferences = m_options.makePreferences();
    } else if (m_options.memoryStores) {
        secure = std::make_unique<MemorySecureStore>();
        preferences = std::make_unique<MemoryPreferences>();
        m_scratchData = std::make_unique<QTemporaryDir>();
        m_options.config.dataFolder = m_scratchData->path();
    } else {
        secure = std::make_unique<KeychainSecureStore>();
        preferences = std::make_unique<SettingsPreferences>();
    }
    m_context =
        std::make_unique<AppContext>(m_options.config, std::move(secure), std::move(preferences));
    // Without a token to sign in with, the stored session and its cache are read while the
    // window is built.
    if (!DesktopLaunch::hasPendingSsoToken()) m_context->login()->prepareAutoLogin();
    m_desktopWindow = std::make_unique<DesktopWindow>(m_context->preferences());
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->addImageProvider(QStringLiteral("icon"), new IconImageProvider);
    m_engine->addImageProvider(QStringLiteral("asset"), new AssetImageProvider);
    m_engine->addImageProvider(QStringLiteral("net"), m_context->makeImageProvider());
    if (m_options.beforeLoad) m_options.beforeLoad(*m_engine);
    {
        // The types are read on the engine's loader thread while this thread adds the fonts and
        // answers what the start already asked for (the cache opening): then the window is made
        // from them.
        QQmlComponent types(m_engine.get(), m_options.rootUrl, QQmlComponent::Asynchronous);
        // The home screen's go on being read while the window is set up (the main window's
        // start only).
        if (m_options.rootUrl == ClientAppOptions{}.rootUrl) {
            m_homeTypes = std::make_unique<QQmlComponent>(
                m_engine.get(),
                m_options.rootUrl.resolved(QUrl(QStringLiteral("DesktopHomePage.qml"))),
                QQmlComponent::Asynchronous);
        }
        loadFonts();
        if (types.isLoading()) {
            QEventLoop wait;
            QObject::connect(&types, &QQmlComponent::statusChanged, &wait, &QEventLoop::quit);
            wait.exec(QEventLoop::ExcludeUserInputEvents);
        }
    }
    m_engine->load(m_options.rootUrl);
    if (m_engine->rootObjects().isEmpty()) return false;
    // The splash is for a start that has to wait: Main.qml shows the window once a screen past
    // it is chosen, so that a home screen read from the cache is the first thing drawn. A root
    // without routes shows at once, and no decision keeps the window hidden for long.
    const bool routed = window()->metaObject()->indexOfProperty("currentRoute") >= 0;
    m_desktopWindow->init(window(), !routed);
    if (routed) QTimer::singleShot(kSplashGraceMs, m_desktopWindow.get(), &DesktopWindow::reveal);
    return true;
}

QQuickWindow* ClientApp::window() const {
    if (!m_engine || m_engine->rootObjects().isEmpty()) return nullptr;
    return qobject_cast<QQuickWindow*>(m_engine->rootObjects().constFirst());
}
