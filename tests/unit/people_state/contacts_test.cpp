/*
 * Checks how a tree of departments, divisions and people is narrowed by a search, flattened into
 * list rows and loaded by a view model. One fixed tree feeds both the filter cases and the model
 * cases, and the filter's result is handed on to the model, so the expected paths, counts and row
 * numbers depend on that tree's order. The last test leaves the tree aside and follows a
 * ContactsVM through two loads that both fail.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "services/api_service.h"
#include "services/session.h"
#include "test_support.h"
#include "viewmodels/contact_list_model.h"
#include "viewmodels/contacts_vm.h"

namespace {

ContactDto person(const QString& id, const QString& name, const QString& email = {}) {
    return ContactDto{id, name, email, QString()};
}

// Three departments, five divisions and six people. The row numbers in the model test are written
// against this shape, so adding or moving an entry shifts them. The ids minh and thu sit in
// different departments but share a word in their names, which lets one query hit two branches.
QList<DepartmentGroup> directory() {
    return {
        {QStringLiteral("Phòng Kỹ thuật"),
         {{QStringLiteral("Phát triển phần mềm"),
           {person("lan", "Trần Thị Lan", "lan.tran@korvi.vn"),
            person("minh", "Lê Văn Minh", "minh.le@korvi.vn")}},
          {QStringLiteral("Kiểm thử"), {person("anh", "Nguyễn Ngọc Anh", "anh.nguyen@korvi.vn")}}}},
        {QStringLiteral("Phòng Kinh doanh"),
         {{QStringLiteral("Kinh doanh miền Bắc"), {person("linh", "Ngô Thùy Linh")}},
          {QStringLiteral("Chăm sóc khách hàng"), {person("thu", "Lê Minh Thư", "thu@korvi.vn")}}}},
        {QStringLiteral("Ban Giám đốc"),
         {{QStringLiteral("Điều hành"), {person("hung", "Nguyễn Văn Hùng", "hung@korvi.vn")}}}},
    };
}

// "department / division / person" for every person kept, in order.
QStringList paths(const QList<DepartmentGroup>& tree) {
    QStringList out;
    for (const DepartmentGroup& d : tree) {
        // A group without people gets an entry of its own, so a filter that kept a hollow group
        // would show as an extra line in the comparison.
        if (d.divisions.isEmpty()) out << d.department + " (empty)";
        for (const DivisionGroup& v : d.divisions) {
            if (v.users.isEmpty()) out << d.department + " / " + v.division + " (empty)";
            for (const ContactDto& u : v.users)
                out << d.department + " / " + v.division + " / " + u.displayName;
        }
    }
    return out;
}

}  // namespace

TEST(ContactsFilterTest, KeepsMatchingPeopleAndOnlyTheGroupsThatHoldThem) {
    const QString tech = QStringLiteral("Phòng Kỹ thuật / ");
    const QStringList allTech = {tech + "Phát triển phần mềm / Trần Thị Lan",
                                 tech + "Phát triển phần mềm / Lê Văn Minh",
                                 tech + "Kiểm thử / Nguyễn Ngọc Anh"};
    // A match on a department or division name keeps everybody below it: "ky THUAT" matches the
    // first department and keeps its three people. A match on a person keeps just that person and
    // the groups above. A blank query keeps the whole tree.
    const struct {
        const char* query;
        QStringList kept;
    } cases[] = {
        {"Kỹ thuật", allTech},
        {"ky THUAT", allTech},
        {"kiem thu", {tech + "Kiểm thử / Nguyễn Ngọc Anh"}},
        {"minh",
         {tech + "Phát triển phần mềm / Lê Văn Minh",
          "Phòng Kinh doanh / Chăm sóc khách hàng / Lê Minh Thư"}},
        {"hung@korvi", {"Ban Giám đốc / Điều hành / Nguyễn Văn Hùng"}},
        {"không ai", {}},
        {"   ", paths(directory())},
        {"", paths(directory())},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(paths(ContactsVM::_applyFilter(directory(), QString::fromUtf8(c.query))), c.kept)
            << c.query;
    }
}

TEST(ContactListModelTest, FlattensTheTreeAndFollowsTheFilter) {
    ContactListModel model;
    // Stays attached for the whole test and checks the model again as it changes, so the later row
    // removals and insertions are covered too.
    QAbstractItemModelTester tester(&model);
    model.setDepartments(directory());
    ASSERT_EQ(model.rowCount(), 3 + 5 + 6);

    // Builds a new index at each call, because an index taken before setDepartments may no longer
    // point at the same row.
    auto row = [&](int i, int role) { return model.data(model.index(i), role); };
    EXPECT_EQ(row(0, ContactListModel::KindRole), "department");
    EXPECT_EQ(row(0, ContactListModel::PeopleCountRole), 3);
    EXPECT_EQ(row(1, ContactListModel::KindRole), "division");
    EXPECT_EQ(row(1, ContactListModel::PeopleCountRole), 2);
    EXPECT_EQ(row(1, ContactListModel::IsFirstDivisionRole), true);
    EXPECT_EQ(row(2, ContactListModel::DisplayNameRole), QString::fromUtf8("Trần Thị Lan"));
    EXPECT_EQ(row(2, ContactListModel::ContactRole).value<ContactDto>().userId, "lan");
    EXPECT_EQ(row(4, ContactListModel::IsFirstDivisionRole), false);
    // Row 4 is the second division's header and row 5 its only person, so the end of the
    // department is marked on the person.
    EXPECT_EQ(row(5, ContactListModel::IsLastInDepartmentRole), true);
    EXPECT_EQ(row(4, ContactListModel::IsLastInDepartmentRole), false);
    EXPECT_FALSE(row(0, ContactListModel::ContactRole).isValid());

    // A search removes rows without a reset; the same person in two places stays two rows.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setDepartments(ContactsVM::_applyFilter(directory(), QStringLiteral("minh")));
    // Two people in two departments remain: 2 departments + 2 divisions + 2 people = 6 rows.
    ASSERT_EQ(model.rowCount(), 6);
    EXPECT_EQ(row(0, ContactListModel::PeopleCountRole), 1);
    EXPECT_EQ(row(2, ContactListModel::IsLastInDepartmentRole), true);
    EXPECT_EQ(row(5, ContactListModel::UserIdRole), "thu");
    QList<DepartmentGroup> twice = directory();
    // The id lan now stands under two departments, so a user id alone does not identify a row; 14
    // + 1 = 15 rows are expected.
    twice[1].divisions[0].users << person("lan", "Trần Thị Lan");
    model.setDepartments(twice);
    EXPECT_EQ(model.rowCount(), 15);
    model.setDepartments(directory());
    EXPECT_EQ(model.rowCount(), 14);
    EXPECT_EQ(resets.count(), 0);
}

TEST(ContactsVMTest, AFailedLoadShowsItsErrorAndLoadingAgainClearsIt) {
    MemorySecureStore secure;
    MemoryPreferences prefs;
    AppSession session(secure, prefs);
    ApiService api(ApiService::Options{QUrl("http://127.0.0.1:9/"), HttpTimeouts{}, true}, session);
    ContactsVM vm(api, nullptr);
    EXPECT_TRUE(vm.isLoading());

    korvi::test::await(vm.loadContacts());
    EXPECT_FALSE(vm.isLoading());
    EXPECT_FALSE(vm.errorText().isEmpty());
    EXPECT_TRUE(vm.isEmpty());

    QList<ContactsState> published;
    // Connected after the first load, so the list holds the second load alone: first a loading
    // state with the old error gone, then the new failure.
    QObject::connect(&vm, &ContactsVM::stateChanged, [&] { published << vm.state(); });
    korvi::test::await(vm.loadContacts());
    ASSERT_EQ(published.size(), 2);
    EXPECT_TRUE(published[0].isLoading);
    EXPECT_FALSE(published[0].error);
    EXPECT_TRUE(published[1].error);

    EXPECT_FALSE(korvi::test::await(vm.openChatWithUser(person("minh", "Lê Văn Minh"))));
    api.dispose();
}
