#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <array>

#include "images.h"
#include "two_clients_fixture.h"
#include "viewmodels/conversation_info_vm.h"

using korvi::test::await;
using korvi::test::waitUntil;

namespace {

enum Role { Founder, Admin, Member };
const char* const kRoleNames[] = {"founder", "admin", "member"};

// Three signed-in clients: lan.tran founds the groups, minh.le administers them and tuan.hoang
// is a plain member. huong.vu (a second administrator) and tam.ha (a plain member) are in each
// group without a client; anh.nguyen is outside, for additions.
class GroupAdminE2E : public ::testing::Test {
public:
    void SetUp() override {
        devserver::DevServerOptions o;
        o.seed = QStringLiteral("demo");
        o.testControls = true;
        o.pingIntervalMs = 200;
        server = std::make_unique<devserver::DevServer>(o);
        ASSERT_TRUE(server->start());
        const char* names[] = {"lan.tran", "minh.le", "tuan.hoang"};
        for (int r = Founder; r <= Member; ++r) {
            clients[r] = std::make_unique<TestClient>(server->url());
            ASSERT_TRUE(clients[r]->signIn(QString::fromLatin1(names[r])));
            await(clients[r]->list().loadConversations());
        }
        huong = server->userIdOf(QStringLiteral("huong.vu"));
        tam = server->userIdOf(QStringLiteral("tam.ha"));
        anh = server->userIdOf(QStringLiteral("anh.nguyen"));
    }
    void TearDown() override {
        for (auto& c : clients) c.reset();
        server.reset();
    }
    QString id(Role r) const { return clients[r]->userId(); }
    ConversationListVM& list(Role r) { return clients[r]->list(); }
    std::unique_ptr<ConversationInfoVM> info(Role r, const QString& conversationId) {
        TestClient& c = *clients[r];
        return std::make_unique<ConversationInfoVM>(conversationId, c.core->session(),
                                                    c.core->api(), c.core->hub(), c.list());
    }
    static bool isAdminIn(const ConversationDto& c, const QString& userId) {
        for (const MemberDto& m : c.participants.value_or(QList<MemberDto>()))
            if (m.userId == userId) return m.isAdmin;
        return false;
    }
    // A new group where every client already sees minh.le and huong.vu as administrators.
    QString makeGroup() {
        const auto created = await(list(Founder).createGroup(QStringLiteral("Nhóm quản trị"),
                                                             {id(Admin), id(Member), huong, tam}));
        if (!created) return {};
        const QString group = created->id;
        EXPECT_TRUE(await(list(Founder).grantAdmin(group, id(Admin))));
        EXPECT_TRUE(await(list(Founder).grantAdmin(group, huong)));
        for (int r = Founder; r <= Member; ++r) {
            EXPECT_TRUE(waitUntil([&] {
                const auto c = list(Role(r)).find(group);
                return c && isAdminIn(*c, id(Admin)) && isAdminIn(*c, huong);
            })) << kRoleNames[r];
        }
        return group;
    }
    static QStringList idsOf(const QVariantList& rows) {
        QStringList out;
        for (const QVariant& row : rows)
            out << row.toMap().value(QStringLiteral("userId")).toString();
        return out;
    }
    static QVariantMap rowOf(const QVariantList& rows, const QString& userId) {
        for (const QVariant& row : rows)
            if (row.toMap().value(QStringLiteral("userId")) == userId) return row.toMap();
        return {};
    }

    std::unique_ptr<devserver::DevServer> server;
    std::unique_ptr<TestClient> clients[3];
    QString huong, tam, anh;
};

using Action = std::function<QCoro::Task<QVariantMap>(ConversationInfoVM&)>;

// Adding one person, answered as the other steps answer.
QVariantMap addAnswer(int failed) {
    return {{"ok", failed == 0},
            {"error",
             failed ? QStringLiteral("Không thêm được 1 người, vui lòng thử lại") : QString()}};
}
QCoro::Task<QVariantMap> addOne(ConversationInfoVM& vm, const QString& userId) {
    return vm.addMembersTask({userId}).then([](int failed) { return addAnswer(failed); });
}

struct Step {
    const char* name;
    std::function<Action(GroupAdminE2E&)> action;
    std::array<bool, 3> allowed;  // founder, administrator, member
    const char* refusal;
};

}  // namespace

// Every administration step, tried by each role on a fresh group: the server allows exactly what
// the role may do, and a refusal brings the step's own failure text.
TEST_F(GroupAdminE2E, EachRoleIsAllowedExactlyItsSteps) {
    const QString kNone;
    const std::vector<Step> steps = {
        {"rename",
         [](GroupAdminE2E&) -> Action {
             return [](ConversationInfoVM& vm) { return vm.renameTask(QStringLiteral(" Đổi ")); };
         },
         {true, true, false},
         "Không đổi được tên nhóm, vui lòng thử lại"},
        {"add a member",
         [](GroupAdminE2E& t) -> Action {
             return [anh = t.anh](ConversationInfoVM& vm) { return addOne(vm, anh); };
         },
         {true, true, false},
         "Không thêm được 1 người, vui lòng thử lại"},
        {"grant admin",
         [](GroupAdminE2E& t) -> Action {
             return [u = t.tam](ConversationInfoVM& vm) { return vm.grantAdminTask(u); };
         },
         {true, true, false},
         "Không cấp được quyền quản trị, vui lòng thử lại"},
        {"revoke an admin",
         [](GroupAdminE2E& t) -> Action {
             return [u = t.huong](ConversationInfoVM& vm) { return vm.revokeAdminTask(u); };
         },
         {true, true, false},
         "Không gỡ được quyền quản trị, vui lòng thử lại"},
        {"revoke the founder",
         [](GroupAdminE2E& t) -> Action {
             return [u = t.id(Founder)](ConversationInfoVM& vm) { return vm.revokeAdminTask(u); };
         },
         {false, false, false},
         "Không gỡ được quyền quản trị, vui lòng thử lại"},
        {"remove a member",
         [](GroupAdminE2E& t) -> Action {
             return [u = t.tam](ConversationInfoVM& vm) { return vm.removeMemberTask(u); };
         },
         {true, true, false},
         "Không xoá được thành viên, vui lòng thử lại"},
        {"remove an admin",
         [](GroupAdminE2E& t) -> Action {
             return [u = t.huong](ConversationInfoVM& vm) { return vm.removeMemberTask(u); };
         },
         {false, false, false},
         "Không xoá được thành viên, vui lòng thử lại"},
        {"close",
         [](GroupAdminE2E&) -> Action {
             return [](ConversationInfoVM& vm) { return vm.setClosedTask(true); };
         },
         {true, false, false},
         "Không đóng được nhóm, vui lòng thử lại"},
        {"delete",
         [](GroupAdminE2E&) -> Action {
             return [](ConversationInfoVM& vm) { return vm.deleteGroupTask(); };
         },
         {true, false, false},
         "Không xoá được nhóm, vui lòng thử lại"},
        {"hand over and leave",
         [](GroupAdminE2E& t) -> Action {
             return [u = t.tam](ConversationInfoVM& vm) { return vm.leaveTask(u); };
         },
         {true, false, false},
         "Không chuyển được quyền trưởng nhóm, vui lòng thử lại"},
        {"leave",
         [](GroupAdminE2E&) -> Action {
             return [](ConversationInfoVM& vm) { return vm.leaveTask({}); };
         },
         {false, true, true},
         "Không rời được nhóm, vui lòng thử lại"},
    };
    for (const Step& step : steps) {
        for (int r = Founder; r <= Member; ++r) {
            SCOPED_TRACE(std::string(step.name) + " by the " + kRoleNames[r]);
            const QString group = makeGroup();
            ASSERT_FALSE(group.isEmpty());
            auto vm = info(Role(r), group);
            const QVariantMap answer = await(step.action(*this)(*vm));
            EXPECT_EQ(answer.value("ok").toBool(), step.allowed[r]);
            EXPECT_EQ(answer.value("error").toString(),
                      step.allowed[r] ? kNone : QString::fromUtf8(step.refusal));
        }
    }
}

// What each role is offered, row by row: nobody acts on their own row or on the founder's
// admin right, administrators cannot be removed, plain members are offered nothing.
TEST_F(GroupAdminE2E, EachRoleIsOfferedWhatItMayDo) {
    const QString group = makeGroup();
    ASSERT_FALSE(group.isEmpty());
    auto founder = info(Founder, group);
    auto admin = info(Admin, group);
    auto member = info(Member, group);

    EXPECT_TRUE(founder->amFounder() && founder->amAdmin());
    EXPECT_TRUE(!admin->amFounder() && admin->amAdmin());
    EXPECT_TRUE(!member->amFounder() && !member->amAdmin());

    // My own row comes first within its section; founders lead the administrators.
    EXPECT_EQ(idsOf(founder->administrators()), (QStringList{id(Founder), id(Admin), huong}));
    EXPECT_EQ(idsOf(admin->administrators()), (QStringList{id(Founder), id(Admin), huong}));
    EXPECT_EQ(idsOf(member->plainMembers()), (QStringList{id(Member), tam}));
    EXPECT_EQ(idsOf(founder->successorCandidates()),
              (QStringList{id(Admin), huong, id(Member), tam}));

    struct Offer {
        ConversationInfoVM* vm;
        QString userId;
        bool grant, revoke, remove;
    };
    const std::vector<Offer> offers = {
        {founder.get(), id(Founder), false, false, false},
        {founder.get(), id(Admin), false, true, false},
        {founder.get(), tam, true, false, true},
        {admin.get(), id(Founder), false, false, false},
        {admin.get(), id(Admin), false, false, false},
        {admin.get(), huong, false, true, false},
        {admin.get(), id(Member), true, false, true},
        {member.get(), id(Founder), false, false, false},
        {member.get(), huong, false, false, false},
        {member.get(), tam, false, false, false},
        {member.get(), id(Member), false, false, false},
    };
    for (const Offer& o : offers) {
        const QVariantMap row = rowOf(o.vm->administrators() + o.vm->plainMembers(), o.userId);
        SCOPED_TRACE(row.value("displayName").toString().toStdString());
        ASSERT_FALSE(row.isEmpty());
        EXPECT_EQ(row.value("canGrant").toBool(), o.grant);
        EXPECT_EQ(row.value("canRevoke").toBool(), o.revoke);
        EXPECT_EQ(row.value("canRemove").toBool(), o.remove);
    }
    // A rename to the same name with spaces around it sends nothing.
    const QVariantMap same = await(admin->renameTask(QStringLiteral("  Nhóm quản trị ")));
    EXPECT_TRUE(same.value("ok").toBool());
    EXPECT_FALSE(same.value("sent").toBool());
}

// Administration reaches the other members' lists and panels through the server's events.
TEST_F(GroupAdminE2E, ChangesReachTheOtherMembersPanels) {
    const QString group = makeGroup();
    ASSERT_FALSE(group.isEmpty());
    auto founder = info(Founder, group);
    auto admin = info(Admin, group);
    auto member = info(Member, group);

    ASSERT_TRUE(await(admin->renameTask(QStringLiteral("Tên mới"))).value("ok").toBool());
    ASSERT_TRUE(waitUntil([&] {
        return founder->name() == QStringLiteral("Tên mới") &&
               member->name() == QStringLiteral("Tên mới");
    }));
    EXPECT_EQ(list(Member).find(group)->name, QStringLiteral("Tên mới"));

    ASSERT_TRUE(await(founder->grantAdminTask(id(Member))).value("ok").toBool());
    ASSERT_TRUE(waitUntil([&] { return member->amAdmin(); }));
    EXPECT_TRUE(rowOf(member->plainMembers(), tam).value("canRemove").toBool());
    // The admin's panel hears of it through its own event, which may come later.
    EXPECT_TRUE(waitUntil([&] { return idsOf(admin->administrators()).contains(id(Member)); }));

    ASSERT_TRUE(await(founder->setClosedTask(true)).value("ok").toBool());
    ASSERT_TRUE(waitUntil([&] { return member->isLocked() && admin->isLocked(); }));
    ASSERT_TRUE(await(founder->setClosedTask(false)).value("ok").toBool());
    ASSERT_TRUE(waitUntil([&] { return !member->isLocked(); }));

    QTemporaryDir pictures;
    const QString picture = pictures.filePath(QStringLiteral("group.png"));
    {
        QFile f(picture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(devserver::avatarPng(QStringLiteral("Nhóm"), 64));
    }
    QSignalSpy busy(admin.get(), &ConversationInfoVM::avatarBusyChanged);
    ASSERT_TRUE(await(admin->avatarTask(false, picture)).value("ok").toBool());
    EXPECT_EQ(busy.count(), 2);
    EXPECT_FALSE(admin->avatarBusy());
    ASSERT_TRUE(waitUntil([&] { return !member->avatarUrl().isEmpty(); }));
    ASSERT_TRUE(await(admin->avatarTask(true, {})).value("ok").toBool());
    ASSERT_TRUE(waitUntil([&] { return member->avatarUrl().isEmpty(); }));
    // A plain member's picture change is refused, with the step's own words.
    ASSERT_TRUE(await(founder->revokeAdminTask(id(Member))).value("ok").toBool());
    ASSERT_TRUE(waitUntil([&] { return !member->amAdmin(); }));
    const QVariantMap refused = await(member->avatarTask(false, picture));
    EXPECT_FALSE(refused.value("ok").toBool());
    EXPECT_EQ(refused.value("error").toString(),
              QStringLiteral("Không đổi được ảnh nhóm, vui lòng thử lại"));
}

// The founder leaves through a successor; the others see the new founder, the founder's panel
// closes and the conversation leaves the founder's list.
TEST_F(GroupAdminE2E, TheFounderLeavesThroughASuccessor) {
    const QString group = makeGroup();
    ASSERT_FALSE(group.isEmpty());
    auto founder = info(Founder, group);
    auto admin = info(Admin, group);
    auto member = info(Member, group);
    QSignalSpy founderGone(founder.get(), &ConversationInfoVM::gone);

    const QVariantMap refused = await(founder->leaveTask({}));
    EXPECT_FALSE(refused.value("ok").toBool());
    EXPECT_TRUE(list(Founder).find(group).has_value());

    ASSERT_TRUE(await(founder->leaveTask(id(Member))).value("ok").toBool());
    EXPECT_FALSE(list(Founder).find(group).has_value());
    EXPECT_EQ(founderGone.count(), 1);
    ASSERT_TRUE(waitUntil([&] {
        return member->amFounder() && !idsOf(admin->administrators()).contains(id(Founder));
    }));
    EXPECT_EQ(idsOf(admin->administrators()).first(), id(Member));
    EXPECT_FALSE(rowOf(admin->administrators(), id(Member)).value("canRevoke").toBool());
}

// A removed member loses the conversation and the panel; deleting removes it for everybody.
TEST_F(GroupAdminE2E, RemovedMembersLoseTheConversation) {
    const QString group = makeGroup();
    ASSERT_FALSE(group.isEmpty());
    auto founder = info(Founder, group);
    auto admin = info(Admin, group);
    auto member = info(Member, group);
    QSignalSpy memberGone(member.get(), &ConversationInfoVM::gone);
    QSignalSpy adminGone(admin.get(), &ConversationInfoVM::gone);

    ASSERT_TRUE(await(admin->removeMemberTask(id(Member))).value("ok").toBool());
    ASSERT_TRUE(waitUntil([&] { return !list(Member).find(group).has_value(); }));
    EXPECT_EQ(memberGone.count(), 1);
    ASSERT_TRUE(waitUntil([&] { return !founder->memberIds().contains(id(Member)); }));

    ASSERT_TRUE(await(founder->deleteGroupTask()).value("ok").toBool());
    ASSERT_TRUE(waitUntil([&] { return !list(Admin).find(group).has_value(); }));
    EXPECT_EQ(adminGone.count(), 1);
    EXPECT_FALSE(list(Founder).find(group).has_value());
}
