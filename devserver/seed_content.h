#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace devserver {

struct StaffEntry {
    QString username;
    QString displayName;
    QString department;
    QString division;
    QString email;  // null for the usual name@korvi.vn
};

// The demo company's staff, in directory order.
const QList<StaffEntry>& demoStaff();
// Everyday chat lines the demo history is drawn from.
const QStringList& chatLines();
const QStringList& announcements();
QString meetingNotes();
QString budgetCsv();

}  // namespace devserver
