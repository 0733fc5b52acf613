// The proxy's question in the real window: a proxy that asks for credentials while the client
// signs on gets the dialog; it is answered from the keyboard, a wrong password asks again with
// the reason, and the right one lets the client reach the home screen through the proxy.
#include "../proxy/tinyproxy_runner.h"
#include "home_window_fixture.h"

namespace {

class ProxyLoginUi : public HomeUi {
protected:
    void SetUp() override {
        devserver::DevServerOptions o;
        o.seed = QStringLiteral("demo");
        o.testControls = true;
        server = std::make_unique<devserver::DevServer>(o);
        ASSERT_TRUE(server->start());
        user = "proxy-ui-" + QByteArray::number(qApp->applicationPid());
        qputenv("USERNAME", user);
        ASSERT_TRUE(
            proxy.start(Tinyproxy::Login{QStringLiteral("korvi"), QStringLiteral("s3cret")}));
        qputenv("http_proxy", proxy.address().toUtf8());
    }
    void TearDown() override {
        HomeUi::TearDown();
        qunsetenv("http_proxy");
    }
    ClientAppOptions clientOptions() override {
        ClientAppOptions options = HomeUi::clientOptions();
        // The development server is on loopback, which never takes a proxy unless asked.
        options.proxy.loopbackThroughProxy = true;
        options.proxy.useSystemSettings = false;
        return options;
    }
    // The dialog's field once it has the keyboard.
    QQuickItem* focusedField(const char* name) {
        QQuickItem* field = nullptr;
        waitUntil([&] {
            field = find(name);
            return field && field->isVisible() && field->hasActiveFocus();
        });
        return field;
    }
    void type(const QString& text) {
        for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
    }
    void answer(const QString& userName, const QString& password) {
        type(userName);
        QTest::keyClick(window, Qt::Key_Tab);
        ASSERT_TRUE(focusedField("proxyPasswordField"));
        type(password);
        QTest::keyClick(window, Qt::Key_Return);
    }

    Tinyproxy proxy;
};

TEST_F(ProxyLoginUi, AskedFromTheKeyboardAgainAfterAWrongPasswordThenSignedOn) {
    DesktopLaunch::resetForTests();
    const QString token = server->mintSsoToken(QStringLiteral("lan.tran"));
    ASSERT_EQ(DesktopLaunch::init({QStringLiteral("--sso-token=") + token}),
              DesktopLaunch::Outcome::Owner);
    client = std::make_unique<ClientApp>(clientOptions());
    ASSERT_TRUE(client->start());
    window = client->window();
    ASSERT_TRUE(window);

    QQuickItem* userField = focusedField("proxyUserField");
    ASSERT_TRUE(userField) << "the proxy's question did not come";
    EXPECT_TRUE(named(QStringLiteral("Tên đăng nhập proxy")));
    EXPECT_TRUE(named(QStringLiteral("Mật khẩu proxy")));
    EXPECT_FALSE(find("proxyRejectedText")->isVisible());
    shoot("proxy-login.png");
    answer(QStringLiteral("korvi"), QStringLiteral("sai"));

    // Asked again, saying why.
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* rejected = find("proxyRejectedText");
        QQuickItem* field = find("proxyUserField");
        return rejected && rejected->isVisible() && field && field->hasActiveFocus() &&
               field->property("text").toString().isEmpty();
    }));
    shoot("proxy-login-rejected.png");
    answer(QStringLiteral("korvi"), QStringLiteral("s3cret"));

    ASSERT_TRUE(waitUntil([&] { return window->property("currentRoute").toString() == "/home"; }));
    ASSERT_TRUE(waitUntil([&] { return rowCount("directRows") > 0; }));
    EXPECT_TRUE(proxy.requests().contains(
        "POST " + server->url().resolved(QUrl("api/auth/sso")).toEncoded() + " HTTP/1.1"))
        << proxy.requests().join('\n').toStdString();
}

}  // namespace
