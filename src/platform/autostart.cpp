#include "platform/autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include "utils/log_categories.h"

namespace {

#ifdef Q_OS_WIN
const QString kRunKey =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
#endif

// An Exec argument: quoted, with the quoting rule's escapes, then the string value's own
// escape of the backslash; "%" doubled, as field codes start with it.
QString execArgument(const QString& text) {
    QString quoted;
    for (QChar c : text) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        if (c == u'%') quoted += u'%';
        quoted += c;
    }
    quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    return u'"' + quoted + u'"';
}

}  // namespace

Autostart::Autostart(QString program, QString folder)
    : m_program(program.isEmpty() ? defaultProgram() : std::move(program)),
      m_folder(folder.isEmpty() ? defaultFolder() : std::move(folder)) {}

QString Autostart::defaultProgram() {
    // A packaged single-file program runs from a mount that changes with every start.
    const QString image = qEnvironmentVariable("APPIMAGE");
    return image.isEmpty() ? QCoreApplication::applicationFilePath() : image;
}

QString Autostart::defaultFolder() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart");
}

QString Autostart::entryPath() const {
    return QDir(m_folder).filePath(kEntryName);
}

QString Autostart::desktopEntry(const QString& program) {
    if (program.contains(u'\n') || program.contains(u'\r')) return {};
    return QStringLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Korvi Chat\n"
               "Comment=Tin nhắn nội bộ công ty\n"
               "Exec=") +
           execArgument(program) + u' ' + kHiddenArgument +
           QStringLiteral(
               "\n"
               "Icon=korvichat\n"
               "Terminal=false\n"
               "X-GNOME-Autostart-enabled=true\n");
}

QString Autostart::runCommand(const QString& program) {
    return u'"' + QDir::toNativeSeparators(program) + QStringLiteral("\" ") + kHiddenArgument;
}

bool Autostart::isEnabled() const {
#ifdef Q_OS_WIN
    return !QSettings(kRunKey, QSettings::NativeFormat).value(kRunValueName).toString().isEmpty();
#else
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly)) return false;
    // An entry the desktop was told to skip does not start anything.
    const QByteArray text = file.read(64 * 1024);
    return !text.contains("\nHidden=true") && !text.contains("X-GNOME-Autostart-enabled=false");
#endif
}

bool Autostart::setEnabled(bool enabled) {
#ifdef Q_OS_WIN
    QSettings run(kRunKey, QSettings::NativeFormat);
    if (enabled)
        run.setValue(kRunValueName, runCommand(m_program));
    else
        run.remove(kRunValueName);
    run.sync();
    return run.status() == QSettings::NoError;
#else
    if (!enabled) {
        if (!QFile::exists(entryPath())) return true;
        const bool removed = QFile::remove(entryPath());
        if (!removed) qCWarning(lcDesktop) << "Could not remove the autostart entry";
        return removed;
    }
    const QString entry = desktopEntry(m_program);
    if (entry.isEmpty() || !QDir().mkpath(m_folder)) return false;
    QSaveFile file(entryPath());
    const QByteArray bytes = entry.toUtf8();
    const bool ok =
        file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (!ok) qCWarning(lcDesktop) << "Could not write the autostart entry";
    return ok;
#endif
}
