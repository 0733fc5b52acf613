#pragma once

#include <QString>

// Starting the client with the user's session: on Linux an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/korvichat.desktop), on Windows the user's Run key. Either starts
// the program with "--hidden", so it comes up in the tray. Off until the user switches it on.
class Autostart {
public:
    static inline const QString kHiddenArgument = QStringLiteral("--hidden");
    static inline const QString kEntryName = QStringLiteral("korvichat.desktop");
    static inline const QString kRunValueName = QStringLiteral("Korvi Chat");

    // `program`: the file to start (the running one by default); `folder`: where Linux keeps
    // autostart entries (the XDG one by default).
    explicit Autostart(QString program = {}, QString folder = {});

    static QString defaultProgram();
    static QString defaultFolder();
    QString entryPath() const;

    bool isEnabled() const;
    // False when the entry could not be written or removed.
    bool setEnabled(bool enabled);

    // The desktop entry's text, with the program quoted by the entry format's rules; empty for a
    // path that no entry can hold (a line break in it).
    static QString desktopEntry(const QString& program);
    // The command line of the Run key: the program in quotes and the argument.
    static QString runCommand(const QString& program);

private:
    QString m_program;
    QString m_folder;
};
