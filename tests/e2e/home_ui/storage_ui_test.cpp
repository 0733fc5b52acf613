// The personal storage screens in the real window: the sidebar's filters, the timeline, the
// composer and the trash, driven by keys.
#include <QJSEngine>
#include <QJSValue>

#include "home_window_fixture.h"
#include "viewmodels/conversation_picker_vm.h"
#include "viewmodels/storage_vm.h"

namespace {

class StorageUi : public HomeUi {
protected:
    void openStorage() {
        QObject* home = client->context()->viewModels()->find(QStringLiteral("DesktopHomeVM"));
        ASSERT_TRUE(home);
        home->setProperty("tab", 2);
        ASSERT_TRUE(waitUntil([&] { return find("storageItems") && storageRows() > 0; }, 10000));
    }
    // Activates a control from the keyboard, as a user tabbing to it would.
    void press(QQuickItem* item) {
        item->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window, Qt::Key_Return);
    }
    int storageRows() const {
        QQuickItem* list = find("storageItems");
        return list && list->isVisible() ? list->property("count").toInt() : 0;
    }
    StorageVM* vm() const {
        return qobject_cast<StorageVM*>(
            client->context()->viewModels()->find(QStringLiteral("StorageVM")));
    }
    // Waits for the list to settle on the server's answer for the current filter.
    bool listsWhatTheServerHolds() const {
        return waitUntil([&] {
            StorageVM* s = vm();
            if (!s || s->isLoading()) return false;
            const StoragePage page =
                await(client->context()->api()->getStorageItems(s->state().filter));
            return storageRows() == page.items.size();
        });
    }
};

TEST_F(StorageUi, FiltersComposerAndTrashWorkFromTheWindow) {
    openStorage();
    EXPECT_TRUE(named(QStringLiteral("KHO CÁ NHÂN")));
    const int all = storageRows();
    EXPECT_EQ(all, 5);

    // A tag chip of the sidebar filters the timeline; "Bỏ lọc" appears and clears it.
    QQuickItem* tag = named(QStringLiteral("Tag công-việc, 2 mục"));
    ASSERT_TRUE(tag);
    press(tag);
    ASSERT_TRUE(waitUntil([&] { return storageRows() == 2; }));
    EXPECT_TRUE(listsWhatTheServerHolds());
    QQuickItem* documents = named(QStringLiteral("Tài liệu"));
    ASSERT_TRUE(documents);
    press(documents);
    ASSERT_TRUE(waitUntil([&] { return vm()->state().filter.types.size() == 4; }));
    EXPECT_TRUE(waitUntil([&] { return find("storageEmpty")->isVisible(); }));
    QQuickItem* clear = find("clearFilters");
    ASSERT_TRUE(clear && clear->isVisible());
    press(clear);
    ASSERT_TRUE(waitUntil([&] { return storageRows() == all; }));
    EXPECT_FALSE(clear->isVisible());

    // A note typed in the composer and sent with Enter is saved and shown at the bottom.
    QQuickItem* note = find("storageNote");
    ASSERT_TRUE(note);
    note->forceActiveFocus();
    note->setProperty("text", QStringLiteral("Ghi chú từ bàn phím"));
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return storageRows() == all + 1; }));
    EXPECT_EQ(vm()->state().items.last().content,
              std::optional<QString>(QStringLiteral("Ghi chú từ bàn phím")));
    EXPECT_TRUE(note->property("text").toString().isEmpty());

    // The trash entry shows the empty trash, and the way back returns to the items.
    press(named(QStringLiteral("Thùng rác")));
    ASSERT_TRUE(waitUntil([&] { return named(QStringLiteral("THÙNG RÁC")) != nullptr; }));
    EXPECT_TRUE(waitUntil([&] { return find("storageEmpty")->isVisible(); }));
    QQuickItem* back = find("backToStorage");
    ASSERT_TRUE(back);
    press(back);
    ASSERT_TRUE(waitUntil([&] { return storageRows() == all + 1; }));
}

// An item sent into a conversation through the forward picker arrives there, and the picker
// closes on the success instead of reporting the target as failed.
TEST_F(StorageUi, AnItemForwardedThroughThePickerArrivesAndThePickerCloses) {
    openStorage();
    if (HasFatalFailure()) return;
    const StorageItemDto item = vm()->state().items.last();
    ASSERT_TRUE(item.content.has_value());
    QMetaObject::invokeMethod(find("storagePane"), "forwardItems",
                              Q_ARG(QVariant, QVariant(QStringList{item.id})));
    const auto dialog = [&] { return find("dialogHost")->property("current").value<QObject*>(); };
    ConversationPickerVM* picker = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        QObject* d = dialog();
        picker = d ? d->property("vm").value<ConversationPickerVM*>() : nullptr;
        return picker && !picker->conversationTargets().isEmpty();
    }));
    const QString target = picker->conversationTargets().first().key;
    picker->toggle(target);
    QMetaObject::invokeMethod(dialog(), "send");
    ASSERT_TRUE(waitUntil([&] { return dialog() == nullptr; }));
    bool arrived = false;
    for (const auto& m : server->state().store.messages(target))
        arrived = arrived || m.content == *item.content;
    EXPECT_TRUE(arrived);
}

// An item with files offers saving them to the computer (a note alone does not), and its file
// opens in the viewer over the window.
TEST_F(StorageUi, AFileItemOffersSavingAndOpensInItsViewer) {
    openStorage();
    if (HasFatalFailure()) return;
    QObject* actions = find("storagePane")->findChild<QObject*>(QStringLiteral("storageActions"));
    ASSERT_TRUE(actions);
    const auto labels = [&](const StorageItemDto& item) {
        QVariant entries;
        QMetaObject::invokeMethod(actions, "menu", Q_RETURN_ARG(QVariant, entries),
                                  Q_ARG(QVariant, QVariant::fromValue(item)));
        QStringList out;
        for (const QVariant& e : entries.value<QJSValue>().toVariant().toList())
            out << e.toMap().value(QStringLiteral("label")).toString();
        return out;
    };
    std::optional<StorageItemDto> withFile, noteOnly;
    for (const StorageItemDto& i : vm()->state().items) {
        if (!i.files.isEmpty() && !withFile) withFile = i;
        if (i.files.isEmpty() && !noteOnly) noteOnly = i;
    }
    ASSERT_TRUE(withFile && noteOnly);
    EXPECT_TRUE(labels(*withFile).contains(QStringLiteral("Lưu về máy")));
    EXPECT_FALSE(labels(*noteOnly).contains(QStringLiteral("Lưu về máy")));
    EXPECT_EQ(vm()->fileMessagesOf({withFile->id}).size(), withFile->files.size());

    const QVariant message = vm()->messagesOf({withFile->id}).first();
    QJSValue open = actions->property("openAttachment").value<QJSValue>();
    ASSERT_TRUE(open.isCallable());
    open.call({client->engine()->toScriptValue(message)});
    ASSERT_TRUE(waitUntil([&] {
        const QString route = window->property("currentRoute").toString();
        return route == QStringLiteral("/media") || route == QStringLiteral("/document");
    }));
}

}  // namespace
