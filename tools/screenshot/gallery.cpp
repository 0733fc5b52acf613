/*
 * Walks the pages of a QML gallery window and saves each one as a PNG named after the page. Sample
 * pictures are painted into a temporary folder, the fixture JSON is rewritten so its placeholders
 * point there, and an object set as a QML context property turns that JSON into the DTO values QML
 * works with. A single-shot timer then drives the run: every step grabs the page shown by the step
 * before, shows the next one and rearms the timer. The temporary folder and the fixture object
 * have to outlive the client, whose QML refers to both.
 */
#include "gallery.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "app/client_app.h"
#include "models/message_details_dto.h"
#include "models/message_dto.h"
#include "models/reaction_dto.h"

namespace {

// Pictures drawn here, so that the gallery needs no image files and no network.
void drawPictures(const QString& folder) {
    const QColor tones[] = {"#0EA5E9", "#F97316", "#22C55E", "#A855F7", "#EF4444", "#EAB308",
                            "#14B8A6", "#6366F1", "#EC4899", "#84CC16", "#F43F5E", "#0284C7"};
    for (int i = 0; i < 12; ++i) {
        // Indexes 1, 4, 7 and 10 come out portrait (640x800) and the rest landscape (640x480), so
        // layouts meet both shapes.
        QImage image(640, i % 3 == 1 ? 800 : 480, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, image.width(), image.height());
        g.setColorAt(0, tones[i]);
        // The end colour sits five places further on and wraps round: index 9 ends in tone 2, as
        // 14 % 12 is 2.
        g.setColorAt(1, tones[(i + 5) % 12].darker(140));
        p.fillRect(image.rect(), g);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(255, 255, 255, 110));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(image.width() * 0.7, image.height() * 0.3), 90, 90);
        p.setBrush(QColor(0, 0, 0, 60));
        p.drawRect(0, image.height() * 3 / 4, image.width(), image.height() / 4);
        // Painting has to be finished before the image is saved.
        p.end();
        image.save(QDir(folder).filePath(QStringLiteral("photo_%1.png").arg(i + 1)));
    }
    const std::pair<const char*, const char*> avatars[] = {{"avatar_minh", "#0F766E"},
                                                           {"avatar_lan", "#B45309"}};
    for (const auto& [name, color] : avatars) {
        QImage image(128, 128, QImage::Format_RGB32);
        image.fill(QColor(color));
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(255, 255, 255, 200));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(64, 50), 24, 24);
        // This ellipse reaches down to y = 152 in an image 128 high, so the edge cuts it off into
        // a pair of shoulders.
        p.drawEllipse(QRectF(24, 82, 80, 70));
        p.end();
        image.save(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
    }
}

// The fixtures with their picture addresses filled in and album lists expanded.
QJsonValue resolved(const QJsonValue& value, const QString& pictures) {
    // Only strings are rewritten; arrays and objects are rebuilt around their resolved contents,
    // to any depth.
    if (value.isString()) {
        QString text = value.toString();
        if (text.startsWith(QLatin1String("{{album:"))) {
            // Eight characters go for the prefix and two for the closing braces: "{{album:14}}"
            // has 12 characters, which leaves the 2 that read 14. Text that is not a number gives
            // 0 and so an empty list. The list replaces the entire string, so the placeholder must
            // be the whole value.
            const int n = text.mid(8, text.size() - 10).toInt();
            QJsonArray list;
            for (int i = 0; i < n; ++i) {
                list.append(QJsonObject{
                    {QStringLiteral("id"), QStringLiteral("al%1").arg(i)},
                    {QStringLiteral("fileName"), QStringLiteral("anh-%1.png").arg(i + 1)},
                    {QStringLiteral("contentType"), QStringLiteral("image/png")},
                    {QStringLiteral("url"),
                     QUrl::fromLocalFile(
                         QDir(pictures).filePath(QStringLiteral("photo_%1.png").arg(i % 12 + 1)))
                         .toString()},
                    {QStringLiteral("sizeBytes"), 300000 + i * 1000}});
            }
            return list;
        }
        // Unlike the album form, this one may stand inside longer text: "{{pictures}}/photo_3.png"
        // becomes a file URL to that picture.
        text.replace(QLatin1String("{{pictures}}"), QUrl::fromLocalFile(pictures).toString());
        return text;
    }
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& v : value.toArray()) out.append(resolved(v, pictures));
        return out;
    }
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject in = value.toObject();
        for (auto it = in.begin(); it != in.end(); ++it)
            out.insert(it.key(), resolved(it.value(), pictures));
        return out;
    }
    return value;
}

// Turns fixture JSON into the records the screens take.
class GalleryFixtures : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap data READ data CONSTANT)

public:
    GalleryFixtures(QJsonObject data) : m_data(std::move(data)) {}
    // Converted anew on each read; the property can be CONSTANT because m_data does not change
    // after construction.
    QVariantMap data() const { return m_data.toVariantMap(); }

    Q_INVOKABLE QVariant message(const QVariantMap& json) const {
        const QJsonObject object = QJsonObject::fromVariantMap(json);
        MessageDto m = MessageDto::fromJson(object);
        const QString status = json.value(QStringLiteral("sendStatus")).toString();
        // Applied on top of what fromJson produced; any other value, or none, leaves that status
        // as it was.
        if (status == QLatin1String("sending")) m.sendStatus = MessageSendStatus::Sending;
        if (status == QLatin1String("failed")) m.sendStatus = MessageSendStatus::Failed;
        // Thumbnails of fixtures are local pictures, never the server's route.
        const QJsonArray list = object.value(QStringLiteral("attachments")).toArray();
        // Pairs JSON entries with parsed attachments by position, stopping at the shorter list, so
        // both must be in the same order.
        for (int i = 0; i < list.size() && i < m.attachments.size(); ++i) {
            const QJsonObject a = list.at(i).toObject();
            // A thumbnailUrl given in the fixture wins, even an empty one. Without it an image
            // uses its own full picture, and other attachments keep what fromJson set.
            if (a.contains(QStringLiteral("thumbnailUrl")))
                m.attachments[i].thumbnailUrl = a.value(QStringLiteral("thumbnailUrl")).toString();
            else if (m.attachments[i].isImage())
                m.attachments[i].thumbnailUrl = m.attachments[i].url;
        }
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

private:
    QJsonObject m_data;
};

}  // namespace

int runGallery(const QString& outDir) {
    // The folder is deleted when this object goes out of scope, so it must live until the event
    // loop has ended: pictures are read from it while pages are shown.
    QTemporaryDir pictures;
    drawPictures(pictures.path());
    QFile file(QStringLiteral(":/gallery/fixtures.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "gallery fixtures missing\n");
        return 1;
    }
    const QJsonObject data =
        resolved(QJsonDocument::fromJson(file.readAll()).object(), pictures.path()).toObject();
    // Declared before the client so that it is destroyed after it; the engine does not take
    // ownership of a context property.
    GalleryFixtures fixtures(data);

    ClientAppOptions options{ClientApp::buildConfig(), true};
    // Nothing listens there: the gallery never reaches a server.
    options.config.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:1/"));
    options.config.allowPlainHttpToLoopback = true;
    options.rootUrl = QUrl(QStringLiteral("qrc:/gallery/Gallery.qml"));
    options.beforeLoad = [&fixtures](QQmlApplicationEngine& engine) {
        engine.addImportPath(QStringLiteral("qrc:/"));
        engine.rootContext()->setContextProperty(QStringLiteral("Fixtures"), &fixtures);
    };
    ClientApp client(options);
    // The order matters: the window is asked for only once start() has succeeded.
    if (!client.start() || !client.window()) return 1;
    QQuickWindow* window = client.window();
    QDir().mkpath(outDir);

    const QStringList pages = window->property("pages").toStringList();
    // -1 means that no page has been shown yet, so the first step has nothing to grab.
    int index = -1;
    int exitCode = 0;
    QTimer step;
    step.setSingleShot(true);
    // Runs once more than there are pages: with three, the first call only shows, the next two
    // grab and show, and the fourth grabs the last page and quits. It captures locals by
    // reference, which holds because exec() returns before they go.
    std::function<void()> next = [&] {
        if (index >= 0) {
            const QImage image = window->grabWindow();
            const QString path = QDir(outDir).filePath(pages.at(index) + QStringLiteral(".png"));
            // A failed page is reported and the run goes on; the exit code stays 4 even if later
            // pages succeed.
            if (image.isNull() || !image.save(path)) {
                std::fprintf(stderr, "could not write %s\n", qPrintable(path));
                exitCode = 4;
            } else {
                std::printf("%s\n", qPrintable(path));
            }
        }
        // An empty page list ends here on the first call, with exit code 0.
        if (++index >= pages.size()) {
            QGuiApplication::quit();
            return;
        }
        // QML functions with untyped parameters take QVariant, so the name is wrapped in one. The
        // argument also tells this function apart from QWindow's own show(), which has none.
        QMetaObject::invokeMethod(window, "show", Q_ARG(QVariant, pages.at(index)));
        // Pictures decode asynchronously and pop-ups animate in.
        step.start(900);
    };
    QObject::connect(&step, &QTimer::timeout, next);
    // Fires only once exec() is running, which the quit() inside the step depends on.
    QTimer::singleShot(200, next);
    QGuiApplication::exec();
    return exitCode;
}

#include "gallery.moc"
