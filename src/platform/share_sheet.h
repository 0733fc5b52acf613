#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QStringList>

class QMimeData;

// Where shared files or text can go from this desktop. Windows and Linux desktops offer no
// share sheet a program can hand files to, so the client shows its own (ShareSheetDialog) and
// these are its destinations: the clipboard, the mail program, the folder, another program.
class ShareSheet : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ShareSheet(QObject* parent = nullptr);

    // Files on the clipboard as file managers paste them (and as our composers take them).
    Q_INVOKABLE bool copyFiles(const QStringList& paths) const;
    Q_INVOKABLE bool copyText(const QString& text) const;
    // Whether the mail program can take attached files (text always goes through mailto:).
    Q_INVOKABLE bool canMailFiles() const;
    // A new mail in the user's mail program, with the files attached or the text as its body.
    Q_INVOKABLE bool mailFiles(const QStringList& paths) const;
    Q_INVOKABLE bool mailText(const QString& text) const;
    // The file's folder in the file manager, the file selected where the manager allows it.
    Q_INVOKABLE bool showInFolder(const QString& path) const;
    Q_INVOKABLE bool openWithDefault(const QString& path) const;

    // The clipboard form of the files; exposed for tests.
    static QMimeData* filesMimeData(const QStringList& paths);
    // The mail program's command line for attaching the files (program first).
    static QStringList mailCommand(const QString& program, const QStringList& paths);

private:
    QString mailProgram() const;
};
