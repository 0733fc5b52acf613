// The autostart entry: written where the session's autostart looks, with the program quoted so
// that any path starts, and removed again; the profile's settings over it.
#include "platform/autostart.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/preferences.h"
#include "platform/startup_settings.h"

namespace {

QString execLine(const QString& entry) {
    for (const QString& line : entry.split(u'\n'))
        if (line.startsWith(QLatin1String("Exec="))) return line.mid(5);
    return {};
}

TEST(Autostart, TheExecLineQuotesEveryPathByTheEntryRules) {
    const struct {
        QString program;
        QString exec;
    } cases[] = {
        {"/opt/korvi/korvichat", R"("/opt/korvi/korvichat" --hidden)"},
        {"/home/lan/Ứng dụng/korvi chat", R"("/home/lan/Ứng dụng/korvi chat" --hidden)"},
        // Quote, backquote and dollar are escaped once; a backslash once for the quoting and
        // again for the string value; a percent sign is doubled.
        {R"(/a"b/c`d/$HOME/e\f/100%)", R"("/a\\"b/c\\`d/\\$HOME/e\\\\f/100%%" --hidden)"},
    };
    for (const auto& c : cases) EXPECT_EQ(execLine(Autostart::desktopEntry(c.program)), c.exec);
    EXPECT_TRUE(Autostart::desktopEntry("/tmp/a\nExec=/bin/evil").isEmpty());
    EXPECT_EQ(Autostart::runCommand("C:/Program Files/Korvi/korvichat.exe"),
              QDir::toNativeSeparators("\"C:/Program Files/Korvi/korvichat.exe\"") + " --hidden");
}

TEST(Autostart, SwitchingWritesAndRemovesTheEntryAndTheSettingFollowsTheFile) {
    QTemporaryDir config;
    const QString folder = config.filePath("autostart");  // not there yet
    const QString program = "/opt/Korvi Chat/korvichat";
    MemoryPreferences prefs;
    StartupSettings settings(prefs, Autostart(program, folder));
    EXPECT_FALSE(settings.autostart());  // off on a fresh installation
    EXPECT_FALSE(settings.closeToTray());

    ASSERT_TRUE(settings.setAutostart(true));
    EXPECT_TRUE(settings.autostart());
    QFile entry(folder + "/korvichat.desktop");
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    entry.close();
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    EXPECT_EQ(execLine(text), R"("/opt/Korvi Chat/korvichat" --hidden)");
    // A later start reads the setting from the entry itself.
    EXPECT_TRUE(StartupSettings(prefs, Autostart(program, folder)).autostart());

    ASSERT_TRUE(settings.setAutostart(false));
    EXPECT_FALSE(settings.autostart());
    EXPECT_FALSE(QFile::exists(entry.fileName()));
    EXPECT_TRUE(settings.setAutostart(false));  // nothing left to remove

    // An entry the user turned off in the desktop's own settings counts as off.
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nExec=korvichat --hidden\nHidden=true\n");
    entry.close();
    EXPECT_FALSE(Autostart(program, folder).isEnabled());

    settings.setCloseToTray(true);
    EXPECT_TRUE(StartupSettings::closeToTrayIn(prefs));
    EXPECT_TRUE(StartupSettings(prefs, Autostart(program, folder)).closeToTray());
}

TEST(Autostart, AnEntryThatCannotBeWrittenLeavesTheSwitchOff) {
    QTemporaryDir config;
    QFile blocker(config.filePath("autostart"));  // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    MemoryPreferences prefs;
    StartupSettings settings(prefs, Autostart("/opt/korvichat", blocker.fileName()));
    EXPECT_FALSE(settings.setAutostart(true));
    EXPECT_FALSE(settings.autostart());
}

TEST(Autostart, TheFolderFollowsXdgConfigHome) {
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/tmp/korvi-config");
    EXPECT_EQ(Autostart::defaultFolder(), "/tmp/korvi-config/autostart");
    qputenv("XDG_CONFIG_HOME", "relative/path");  // not absolute: ignored, as XDG asks
    EXPECT_EQ(Autostart::defaultFolder(), QDir::homePath() + "/.config/autostart");
    qputenv("XDG_CONFIG_HOME", saved);
}

}  // namespace
