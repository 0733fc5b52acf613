// The share sheet in the real window: a storage item's file is downloaded, then goes to the
// clipboard and to a new mail; a failed download says so and shows no sheet.
#include <QClipboard>
#include <QFileInfo>
#include <QJSEngine>
#include <QJSValue>
#include <QMimeData>

#include "home_window_fixture.h"
#include "viewmodels/storage_vm.h"

namespace {

class ShareSheetUi : public HomeUi {
protected:
    void SetUp() override {
        // A mail program that writes down how it was started, one argument a line.
        ASSERT_TRUE(bin.isValid());
        QFile program(bin.filePath(QStringLiteral("xdg-email")));
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n");
        program.close();
        program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
        qputenv("PATH", bin.path().toLocal8Bit() + ':' + qgetenv("PATH"));
        HomeUi::SetUp();
    }
    // Downloads of its own, so that the first share has to download.
    ClientAppOptions clientOptions() override {
        ClientAppOptions options = HomeUi::clientOptions();
        options.config.tempFolder = temp.path();
        return options;
    }
    QString mailArgsFile() const { return bin.filePath(QStringLiteral("xdg-email.args")); }

    StorageVM* vm() const {
        return qobject_cast<StorageVM*>(
            client->context()->viewModels()->find(QStringLiteral("StorageVM")));
    }
    // Runs the item menu's entry with this label, as choosing it does.
    void choose(const StorageItemDto& item, const QString& label) {
        QObject* actions =
            find("storagePane")->findChild<QObject*>(QStringLiteral("storageActions"));
        ASSERT_TRUE(actions);
        QVariant entries;
        QMetaObject::invokeMethod(actions, "menu", Q_RETURN_ARG(QVariant, entries),
                                  Q_ARG(QVariant, QVariant::fromValue(item)));
        const QJSValue list = entries.value<QJSValue>();
        for (int i = 0; i < list.property(QStringLiteral("length")).toInt(); ++i) {
            QJSValue entry = list.property(quint32(i));
            if (entry.property(QStringLiteral("label")).toString() != label) continue;
            entry.property(QStringLiteral("action")).call();
            return;
        }
        FAIL() << "no entry " << label.toStdString();
    }
    // The content of the share sheet on screen, if any.
    QQuickItem* openSheet() const {
        auto* d = find("dialogHost")->property("current").value<QObject*>();
        if (!d || d->objectName() != "shareSheet" || !d->property("visible").toBool())
            return nullptr;
        return d->property("contentItem").value<QQuickItem*>();
    }

    QTemporaryDir bin;
    QTemporaryDir temp;
};

TEST_F(ShareSheetUi, AStorageFileGoesToTheClipboardAndAMailOnlyOnceDownloaded) {
    QObject* home = client->context()->viewModels()->find(QStringLiteral("DesktopHomeVM"));
    ASSERT_TRUE(home);
    home->setProperty("tab", 2);
    ASSERT_TRUE(waitUntil([&] { return vm() && !vm()->state().items.isEmpty(); }, 10000));
    std::optional<StorageItemDto> pdf;
    for (const StorageItemDto& i : vm()->state().items)
        if (!i.files.isEmpty() && i.files.first().fileName.endsWith(QStringLiteral(".pdf")))
            pdf = i;
    ASSERT_TRUE(pdf);
    const StorageFileDto file = pdf->files.first();

    // The file cannot be downloaded: the reason, and no sheet.
    server->forceRoute({QStringLiteral("api/files/{id}"), "GET", 500, "down"});
    choose(*pdf, QStringLiteral("Chia sẻ"));
    ASSERT_TRUE(waitUntil([&] { return named(QStringLiteral("Không chia sẻ được file")); }));
    EXPECT_FALSE(openSheet());
    server->clearForcedRoutes();

    // Downloaded, it is offered; Return takes the first destination, the clipboard.
    choose(*pdf, QStringLiteral("Chia sẻ"));
    ASSERT_TRUE(waitUntil([&] { return openSheet(); }));
    EXPECT_TRUE(named(file.fileName, openSheet()));
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !openSheet(); }));
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied && copied->urls().size() == 1);
    const QFileInfo local(copied->urls().first().toLocalFile());
    EXPECT_EQ(local.fileName(), file.fileName);
    EXPECT_EQ(local.size(), file.sizeBytes);
    EXPECT_TRUE(copied->data(QStringLiteral("x-special/gnome-copied-files")).startsWith("copy\n"));
    EXPECT_TRUE(waitUntil([&] { return named(QStringLiteral("Đã sao chép file")); }));

    // The second destination is a new mail with the file attached, its path one argument.
    choose(*pdf, QStringLiteral("Chia sẻ"));
    ASSERT_TRUE(waitUntil([&] { return openSheet(); }));
    QTest::keyClick(window, Qt::Key_Down);
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        QFile args(mailArgsFile());
        return args.open(QIODevice::ReadOnly) && args.readAll().endsWith(".pdf\n");
    }));
    QFile args(mailArgsFile());
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(args.readAll()).split(u'\n', Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("--utf8"), QStringLiteral("--attach"),
                           local.absoluteFilePath()}));
    EXPECT_FALSE(openSheet());
}

}  // namespace
