#include "platform/share_sheet.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

#ifdef Q_OS_LINUX
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#endif

namespace {

QList<QUrl> existingFileUrls(const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& p : paths)
        if (QFileInfo(p).isFile())
            urls.append(QUrl::fromLocalFile(QFileInfo(p).absoluteFilePath()));
    return urls;
}

}  // namespace

ShareSheet::ShareSheet(QObject* parent) : QObject(parent) {}

QMimeData* ShareSheet::filesMimeData(const QStringList& paths) {
    const QList<QUrl> urls = existingFileUrls(paths);
    if (urls.isEmpty()) return nullptr;
    auto* data = new QMimeData;
    data->setUrls(urls);
    // GNOME's file manager pastes only its own format.
    QByteArray gnome("copy");
    for (const QUrl& u : urls) gnome += '\n' + u.toEncoded();
    data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
    return data;
}

bool ShareSheet::copyFiles(const QStringList& paths) const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    QMimeData* data = filesMimeData(paths);
    if (!clipboard || !data || data->urls().size() != paths.size()) {
        delete data;
        return false;
    }
    clipboard->setMimeData(data);
    return true;
}

bool ShareSheet::copyText(const QString& text) const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || text.isEmpty()) return false;
    clipboard->setText(text);
    return true;
}

QString ShareSheet::mailProgram() const {
#ifdef Q_OS_LINUX
    return QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
#else
    return {};
#endif
}

bool ShareSheet::canMailFiles() const {
    return !mailProgram().isEmpty();
}

QStringList ShareSheet::mailCommand(const QString& program, const QStringList& paths) {
    QStringList command{program, QStringLiteral("--utf8")};
    for (const QUrl& u : existingFileUrls(paths))
        command << QStringLiteral("--attach") << u.toLocalFile();
    return command;
}

bool ShareSheet::mailFiles(const QStringList& paths) const {
    const QString program = mailProgram();
    if (program.isEmpty() || existingFileUrls(paths).size() != paths.size() || paths.isEmpty())
        return false;
    QStringList args = mailCommand(program, paths);
    args.removeFirst();
    // Arguments go to the program as they are: no shell reads the file names.
    return QProcess::startDetached(program, args);
}

bool ShareSheet::mailText(const QString& text) const {
    if (text.isEmpty()) return false;
    QUrl mail(QStringLiteral("mailto:"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("body"), QString::fromLatin1(QUrl::toPercentEncoding(text)));
    mail.setQuery(query);
    return QDesktopServices::openUrl(mail);
}

bool ShareSheet::showInFolder(const QString& path) const {
    const QFileInfo info(path);
    if (!info.isFile()) return false;
#ifdef Q_OS_WIN
    return QProcess::startDetached(
        QStringLiteral("explorer.exe"),
        {QStringLiteral("/select,") + QDir::toNativeSeparators(info.absoluteFilePath())});
#else
#ifdef Q_OS_LINUX
    // A running freedesktop file manager selects the file; without one, open the folder. The
    // call is not waited for: the window never stalls on another program.
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(service)) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                           service, QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
        if (bus.send(call)) return true;
    }
#endif
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
#endif
}

bool ShareSheet::openWithDefault(const QString& path) const {
    return QFileInfo(path).isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
