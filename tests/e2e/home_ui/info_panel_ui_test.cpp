#include "home_window_fixture.h"
#include "viewmodels/conversation_list_vm.h"
#include "viewmodels/desktop_home_vm.h"

namespace {

// The information panel of the real window, open on lan.tran's team group, where lan.tran is
// the founder and minh.le an administrator; and the contacts column.
class InfoPanelUi : public HomeUi {
protected:
    void SetUp() override {
        HomeUi::SetUp();
        if (HasFatalFailure()) return;
        window->resize(1400, 860);
        for (const ConversationDto& c : await(client->context()->api()->getConversations()))
            if (c.name == QStringLiteral("Nhóm Phát triển ứng dụng")) group = c.id;
        ASSERT_FALSE(group.isEmpty());
        client->context()->viewModels()->find<SelectedConversationVM>()->set(group);
        home()->setProperty("infoPanelOpen", true);
        ASSERT_TRUE(
            waitUntil([&] { return panel() && named(QStringLiteral("Rời nhóm"), panel()); }));
    }
    QObject* home() const {
        return client->context()->viewModels()->find(QStringLiteral("DesktopHomeVM"));
    }
    QQuickItem* panel() const { return find("conversationInfoView"); }
    ConversationListVM* list() const { return client->context()->conversationList(); }
    std::optional<ConversationDto> onServer(const QString& id) const {
        for (const ConversationDto& c : await(minh->api().getConversations()))
            if (c.id == id) return c;
        return std::nullopt;
    }
    // Presses a button of the confirmation on screen.
    bool answerConfirm(const QString& button) {
        if (!waitUntil([&] { return find("confirmContent") != nullptr; })) return false;
        QQuickItem* b = named(button, find("confirmContent"));
        if (!b) return false;
        click(b);
        return waitUntil([&] { return find("confirmContent") == nullptr; });
    }
    bool memberIsAdmin(const QString& userId) const {
        const auto c = list()->find(group);
        for (const MemberDto& m :
             c ? c->participants.value_or(QList<MemberDto>()) : QList<MemberDto>())
            if (m.userId == userId) return m.isAdmin;
        return false;
    }
    // Clicks a control of the panel once it has its place on screen.
    void tap(const QString& name) {
        QQuickItem* item = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            item = panel() ? named(name, panel()) : nullptr;
            return item && item->width() > 0 && item->mapToScene({0, 0}).x() > 1000;
        })) << name.toStdString();
        bringIntoView(item);
        click(item);
    }
    // Scrolls the list holding the item so that the item is inside it: the library previews can
    // push the group's actions below the bottom of the panel.
    static void bringIntoView(QQuickItem* item) {
        for (QQuickItem* c = item->parentItem(); c; c = c->parentItem()) {
            if (!c->inherits("QQuickFlickable")) continue;
            auto* content = c->property("contentItem").value<QQuickItem*>();
            const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
            const qreal room = c->property("contentHeight").toReal() - c->height();
            c->setProperty("contentY", qBound<qreal>(0, top - 40, qMax<qreal>(0, room)));
            return;
        }
    }
    // Clicks once the item has its place: popups and panels are laid out a frame after showing.
    void clickPlaced(QQuickItem* item) {
        bringIntoView(item);
        QPointF last(-1, -1);
        ASSERT_TRUE(waitUntil([&] {
            const QPointF now = item->mapToScene({0, 0});
            const bool still = now == last && item->width() > 0;
            last = now;
            return still;
        }));
        click(item);
    }
    // Types plain ASCII text into whatever holds the keyboard focus.
    void type(const QString& text) {
        for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
    }
    // The window as it is now, for the screenshots folder.
    void shot(const char* name) {
        QTest::qWait(300);  // images and animations settle; only the picture depends on it
        QDir().mkpath(QStringLiteral(SCREENS_DIR));
        const QImage image = window->grabWindow();
        ASSERT_TRUE(image.save(QStringLiteral(SCREENS_DIR "/") + QLatin1String(name)));
    }
    QString group;
};

TEST_F(InfoPanelUi, TheFounderRenamesGrantsAndSeesOthersChanges) {
    // The founder is offered everything a founder may do.
    for (const char* name : {"Đổi ảnh nhóm", "Đổi tên nhóm", "Thêm thành viên", "Đóng nhóm",
                             "Xoá nhóm", "Rời nhóm", "Tìm tin nhắn", "Tắt thông báo"})
        EXPECT_TRUE(named(QString::fromUtf8(name), panel())) << name;
    shot("info-panel-founder.png");

    // Rename through the dialog: the field starts with the name; Enter saves.
    tap(QStringLiteral("Đổi tên nhóm"));
    QQuickItem* field = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (field = named(QStringLiteral("Tên nhóm"))) != nullptr; }));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("Nhóm Phát triển ứng dụng"));
    ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }));
    QTest::keyClick(window, Qt::Key_End);
    type(QStringLiteral(" 2"));
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        return find("infoName")->property("text").toString() ==
               QStringLiteral("Nhóm Phát triển ứng dụng 2");
    }));
    EXPECT_EQ(onServer(group)->name, QStringLiteral("Nhóm Phát triển ứng dụng 2"));

    // Granting asks first; the panel follows the server's event.
    const QString tuan = server->userIdOf(QStringLiteral("tuan.hoang"));
    QQuickItem* grant = named(QStringLiteral("Cấp quyền quản trị"), panel());
    ASSERT_TRUE(grant);
    click(grant);
    ASSERT_TRUE(answerConfirm(QStringLiteral("Cấp quyền")));
    ASSERT_TRUE(waitUntil([&] { return memberIsAdmin(tuan); }));

    // Another administrator's rename reaches the panel.
    ASSERT_TRUE(await(minh->hub().renameGroup(group, QStringLiteral("Đội ứng dụng"))));
    EXPECT_TRUE(waitUntil([&] {
        return find("infoName")->property("text").toString() == QStringLiteral("Đội ứng dụng");
    })) << find("infoName")->property("text").toString().toStdString()
        << " " << list()->find(group)->name.toStdString();
}

TEST_F(InfoPanelUi, LeavingAsFounderNeedsASuccessorAndClosesThePanel) {
    tap(QStringLiteral("Rời nhóm"));
    QQuickItem* people = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (people = named(QStringLiteral("Thành viên"))) != nullptr; }));
    // Administrators are offered first.
    ASSERT_TRUE(waitUntil([&] { return people->hasActiveFocus(); }));
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return named(QStringLiteral("Thành viên")) == nullptr; }));
    EXPECT_TRUE(list()->find(group).has_value());

    tap(QStringLiteral("Rời nhóm"));
    ASSERT_TRUE(
        waitUntil([&] { return (people = named(QStringLiteral("Thành viên"))) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return people->hasActiveFocus(); }));
    QTest::keyClick(window, Qt::Key_Return);  // the first: minh.le, an administrator
    ASSERT_TRUE(answerConfirm(QStringLiteral("Rời nhóm")));
    ASSERT_TRUE(waitUntil([&] { return !list()->find(group).has_value(); }));
    EXPECT_TRUE(waitUntil([&] { return panel() == nullptr; }));
    EXPECT_EQ(selectedId(), QString());
    const auto after = onServer(group);
    ASSERT_TRUE(after.has_value());
    bool minhFounds = false;
    for (const MemberDto& m : after->participants.value_or(QList<MemberDto>()))
        if (m.userId == minh->session().userId()) minhFounds = m.isFounder;
    EXPECT_TRUE(minhFounds);
}

TEST_F(InfoPanelUi, ThePanelClosesWhenTheGroupIsDeletedElsewhereAndContactsOpenChats) {
    // The founder closes and reopens; a member is told through the lock event.
    tap(QStringLiteral("Đóng nhóm"));
    ASSERT_TRUE(answerConfirm(QStringLiteral("Đóng nhóm")));
    ASSERT_TRUE(
        waitUntil([&] { return named(QStringLiteral("Mở lại nhóm"), panel()) != nullptr; }));
    tap(QStringLiteral("Mở lại nhóm"));
    ASSERT_TRUE(answerConfirm(QStringLiteral("Mở lại")));
    ASSERT_TRUE(waitUntil([&] { return named(QStringLiteral("Đóng nhóm"), panel()) != nullptr; }));

    // Deleting through the panel takes it away with the conversation.
    tap(QStringLiteral("Xoá nhóm"));
    ASSERT_TRUE(answerConfirm(QStringLiteral("Xoá nhóm")));
    ASSERT_TRUE(waitUntil([&] { return panel() == nullptr && !list()->find(group); }));

    // The contacts column: a search narrows the directory; a tap opens the direct chat.
    home()->setProperty("tab", 1);
    QQuickItem* search = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (search = find("contactsSearch")) && search->isVisible(); }));
    QQuickItem* contacts = find("contactsList");
    ASSERT_TRUE(waitUntil([&] { return contacts->property("count").toInt() > 10; }));
    const int all = contacts->property("count").toInt();
    click(search);
    type(QStringLiteral("ha tang"));
    ASSERT_TRUE(waitUntil([&] {
        const int n = contacts->property("count").toInt();
        return n > 0 && n < all;
    }));
    shot("contacts-search.png");
    // A search that matches nobody says so.
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("khongcoai"));
    EXPECT_TRUE(
        waitUntil([&] { return named(QStringLiteral("Không tìm thấy liên hệ")) != nullptr; }));
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("dang minh duc"));
    QQuickItem* duc = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        duc = nullptr;
        if (contacts->property("count").toInt() >= all) return false;
        for (QQuickItem* item :
             contacts->property("contentItem").value<QQuickItem*>()->childItems()) {
            QAccessibleInterface* a =
                item->isVisible() ? QAccessible::queryAccessibleInterface(item) : nullptr;
            if (a && a->text(QAccessible::Name).startsWith(QStringLiteral("Đặng Minh Đức")))
                duc = item;
        }
        return duc != nullptr;
    }));
    // Pressed as a screen reader does: the rows still slide while the departments open, which
    // a pointer click could miss.
    QAccessible::queryAccessibleInterface(duc)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    const QString ducId = server->userIdOf(QStringLiteral("duc.dang"));
    ASSERT_TRUE(waitUntil([&] {
        const auto c = list()->find(selectedId());
        if (!c || c->type != ConversationType::Direct) return false;
        for (const MemberDto& m : c->participants.value_or(QList<MemberDto>()))
            if (m.userId == ducId) return true;
        return false;
    }));
}

TEST_F(InfoPanelUi, AdministratorsAddMembersThroughThePickerAndMembersAreOfferedLess) {
    const QString duc = server->userIdOf(QStringLiteral("duc.dang"));
    const QString thao = server->userIdOf(QStringLiteral("thao.bui"));
    tap(QStringLiteral("Thêm thành viên"));
    QQuickItem* first = nullptr;
    QQuickItem* people = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        people = named(QStringLiteral("Danh sách người"));
        return people && (first = named(QStringLiteral("Đặng Minh Đức"), people)) != nullptr;
    }));
    // Current members are not offered.
    EXPECT_EQ(named(QStringLiteral("Hoàng Anh Tuấn"), people), nullptr);
    clickPlaced(first);
    // The search finds the second person; the first stays chosen.
    type(QStringLiteral("phuong thao"));
    QQuickItem* second = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (second = named(QStringLiteral("Bùi Phương Thảo"), people)) != nullptr &&
               named(QStringLiteral("Đặng Minh Đức"), people) == nullptr;
    }));
    clickPlaced(second);
    // The picker holds both, in pick order, and shows them as chips.
    QObject* picker = people;
    while (picker && !picker->property("selection").isValid()) picker = picker->parent();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(waitUntil([&] { return picker->property("selection").toList().size() == 2; }));
    shot("member-picker-chips.png");
    click(named(QStringLiteral("Thêm")));
    ASSERT_TRUE(waitUntil([&] {
        const auto c = list()->find(group);
        int found = 0;
        for (const MemberDto& m :
             c ? c->participants.value_or(QList<MemberDto>()) : QList<MemberDto>())
            if (m.userId == duc || m.userId == thao) ++found;
        return found == 2;
    }));

    // In a group where lan.tran is a plain member only leaving is offered.
    QString project;
    for (const ConversationDto& c : await(client->context()->api()->getConversations()))
        if (c.name == QStringLiteral("Dự án Korvi ERP")) project = c.id;
    ASSERT_FALSE(project.isEmpty());
    client->context()->viewModels()->find<SelectedConversationVM>()->set(project);
    ASSERT_TRUE(waitUntil([&] {
        return panel() && panel()->property("conversationId").toString() == project &&
               named(QStringLiteral("Rời nhóm"), panel());
    }));
    for (const char* name : {"Đổi ảnh nhóm", "Đổi tên nhóm", "Thêm thành viên", "Đóng nhóm",
                             "Xoá nhóm", "Cấp quyền quản trị", "Xoá khỏi nhóm"})
        EXPECT_EQ(named(QString::fromUtf8(name), panel()), nullptr) << name;
    shot("info-panel-member.png");
}

}  // namespace
