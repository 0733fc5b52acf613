/*
 * Checks small view models that hold a setting or a current choice. The first test reopens one
 * settings file with new objects to show that the choice lives in the file; the second counts
 * signals to show that repeating a value or clearing an empty holder publishes nothing.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "platform/preferences.h"
#include "test_support.h"
#include "viewmodels/notification_settings_vm.h"
#include "viewmodels/reveal_message_vm.h"
#include "viewmodels/selected_conversation_vm.h"

TEST(NotificationSettingsTest, OnUntilSwitchedOffAndTheChoiceSurvivesARestart) {
    QTemporaryDir dir;
    const QString file = dir.filePath("prefs.ini");
    {
        // The inner scope destroys the view model and its preferences, so the next block can only
        // see what reached the file.
        SettingsPreferences prefs(file);
        NotificationSettingsVM vm(prefs);
        // With no stored value the setting counts as on.
        EXPECT_TRUE(vm.enabled());
        QSignalSpy changes(&vm, &NotificationSettingsVM::stateChanged);
        vm.setEnabled(false);
        EXPECT_FALSE(vm.enabled());
        EXPECT_EQ(changes.count(), 1);
    }
    {
        SettingsPreferences prefs(file);
        NotificationSettingsVM vm(prefs);
        EXPECT_FALSE(vm.enabled());
        vm.setEnabled(true);
    }
    SettingsPreferences prefs(file);
    EXPECT_TRUE(NotificationSettingsVM(prefs).enabled());
    EXPECT_EQ(prefs.value("notifications_enabled"), "true");
}

TEST(SmallHoldersTest, PublishOnlyChanges) {
    SelectedConversationVM selected;
    QSignalSpy selections(&selected, &SelectedConversationVM::conversationIdChanged);
    EXPECT_FALSE(selected.conversationId());
    selected.set("c1");
    selected.set("c1");
    selected.set("c2");
    EXPECT_EQ(selected.conversationId(), "c2");
    // An empty id is held as no selection, so the clear that follows is silent: c1, c2 and none
    // make three signals.
    selected.set("");  // none
    EXPECT_FALSE(selected.conversationId());
    selected.clear();
    EXPECT_EQ(selections.count(), 3);

    RevealMessageVM reveal;
    QSignalSpy reveals(&reveal, &RevealMessageVM::messageChanged);
    MessageDto m;
    m.id = "m7";
    m.conversationId = "c1";
    reveal.set(QVariant::fromValue(m));
    EXPECT_EQ(reveal.property("message").value<MessageDto>().id, "m7");
    // The same message given directly instead of in a variant is no change, so only the first set
    // and the first clear publish.
    reveal.set(m);
    reveal.clear();
    EXPECT_FALSE(reveal.message());
    EXPECT_FALSE(reveal.property("message").isValid());
    reveal.clear();
    EXPECT_EQ(reveals.count(), 2);
}
