// The update endpoint answers only the application's own id, offers what the test control set,
// and serves exactly that package.
#include <QCryptographicHash>

#include "devserver_fixture.h"

namespace devserver::test {
namespace {

class UpdateRoutesTest : public DevServerTest {
protected:
    HttpResult latest(const QByteArray& body) {
        return http->send("POST", "api/Veltra/GetLatestVersion", body);
    }
    UpdateOffer offer() {
        UpdateOffer o;
        o.version = QStringLiteral("1.0.1");
        o.versionCode = 261010002;
        o.releaseNote = QStringLiteral("Sửa lỗi");
        o.package = QByteArray("PK package bytes");
        return o;
    }
};

TEST_F(UpdateRoutesTest, RefusesBodiesThatAreNotTheApplicationId) {
    server->offerUpdate(offer());
    for (const QByteArray& body : {QByteArray("\"6\""), QByteArray("{}"), QByteArray("6 7"),
                                   QByteArray(""), QByteArray("[6]")})
        EXPECT_EQ(latest(body).status, 400) << body.constData();
    // Another application has nothing on offer.
    const HttpResult other = latest("7");
    EXPECT_EQ(other.status, 200);
    EXPECT_EQ(other.object().value("isOk"), QJsonValue(false));
}

TEST_F(UpdateRoutesTest, OffersTheVersionAndServesItsPackage) {
    EXPECT_EQ(latest("6").object().value("isOk"), QJsonValue(false));  // nothing offered yet

    server->offerUpdate(offer());
    const HttpResult answer = latest("6");
    ASSERT_EQ(answer.status, 200);
    ASSERT_EQ(answer.object().value("isOk"), QJsonValue(true));
    const QJsonObject data = answer.object().value("data").toObject();
    EXPECT_EQ(data.value("version").toString(), "1.0.1");
    EXPECT_EQ(data.value("versionCode").toInt(), 261010002);
    EXPECT_EQ(data.value("forceUpdate"), QJsonValue(false));
    EXPECT_EQ(
        data.value("checksum").toString(),
        QString::fromLatin1(
            QCryptographicHash::hash("PK package bytes", QCryptographicHash::Sha256).toHex()));

    const QUrl url(data.value("url").toString());
    const HttpResult package = http->get(url.path().mid(1));
    EXPECT_EQ(package.status, 200);
    EXPECT_EQ(package.body, QByteArray("PK package bytes"));
    EXPECT_EQ(http->get("updates/KorviChat-1.zip").status, 404);

    // A forced checksum is announced as given; the package stays the same.
    UpdateOffer tampered = offer();
    tampered.checksum = QString(64, u'0');
    server->offerUpdate(tampered);
    EXPECT_EQ(latest("6").object().value("data").toObject().value("checksum").toString(),
              QString(64, u'0'));
}

}  // namespace
}  // namespace devserver::test
