#pragma once

#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <memory>

#include "app/app_context.h"
#include "services/proxy_choice.h"

class QQmlApplicationEngine;
class QQmlComponent;
class QQuickWindow;
class SecureStore;
class Preferences;

struct ClientAppOptions {
    ClientConfig config;
    // Tools and tests keep secrets in memory instead of the operating system's store.
    bool memoryStores = false;
    // Tools may bring stores of their own (a benchmark's file-backed ones); both given win over
    // the choice above, and the config's data folder is then kept as it is.
    std::function<std::unique_ptr<SecureStore>()> makeSecureStore{};
    std::function<std::unique_ptr<Preferences>()> makePreferences{};
    // The root of the user interface; tools may show their own.
    QUrl rootUrl{QStringLiteral("qrc:/KorviChat/Main.qml")};
    // Runs once the engine exists, before the root loads (context properties of tools).
    std::function<void(QQmlApplicationEngine&)> beforeLoad{};
    // How proxies are chosen (tests send loopback through their own proxy).
    ProxyChoiceSettings proxy{};
};

// Builds the user interface: fonts, locale, the root state container and the main window.
// Shared by the client and the developer tools that render it.
class DesktopWindow;

class ClientApp {
public:
    explicit ClientApp(ClientAppOptions options);
    ~ClientApp();

    static ClientConfig buildConfig();
    // Call before the QGuiApplication exists.
    static void prepareProcess();

    bool start();
    AppContext* context() const { return m_context.get(); }
    QQuickWindow* window() const;
    QQmlApplicationEngine* engine() const { return m_engine.get(); }

private:
    // The longest the window stays hidden waiting for the start's first screen.
    static constexpr int kSplashGraceMs = 300;
    static void loadFonts();
    void installTranslations();

    ClientAppOptions m_options;
    // Tools that keep secrets in memory keep their cache in a folder of their own too.
    std::unique_ptr<QTemporaryDir> m_scratchData;
    std::unique_ptr<AppContext> m_context;
    std::unique_ptr<DesktopWindow> m_desktopWindow;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    std::unique_ptr<QQmlComponent> m_homeTypes;
};
