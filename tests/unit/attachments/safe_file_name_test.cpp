// File names from the server or a sender are made fit for the disk before anything is written.
#include "utils/safe_file_name.h"

#include <gtest/gtest.h>

#include <QDir>

#include "test_support.h"

TEST(SafeFileName, EachHostileClassBecomesOneHarmlessComponent) {
    const QString longBase = QString(300, QChar(u'ệ'));
    const struct {
        const char* why;
        QString name;
        QString expected;
    } cases[] = {
        {"plain", QStringLiteral("report.pdf"), QStringLiteral("report.pdf")},
        {"vietnamese letters", QString::fromUtf8("Báo cáo tháng 5.xlsx"),
         QString::fromUtf8("Báo cáo tháng 5.xlsx")},
        {"decomposed letters are composed", QString::fromUtf8("Tie\u0302\u0301ng.txt"),
         QString::fromUtf8("Tiếng.txt")},
        {"unix path", QStringLiteral("../../etc/passwd"), QStringLiteral("passwd")},
        {"windows path", QStringLiteral("..\\..\\Windows\\win.ini"), QStringLiteral("win.ini")},
        {"parent only", QStringLiteral(".."), QStringLiteral("file")},
        {"dot only", QStringLiteral("."), QStringLiteral("file")},
        {"trailing separator", QStringLiteral("folder/"), QStringLiteral("file")},
        {"control characters", QStringLiteral("a\nb\tc\x01.txt"), QStringLiteral("abc.txt")},
        {"direction override", QString::fromUtf8("invoice\u202Efdp.exe"),
         QStringLiteral("invoicefdp.exe")},
        {"isolates and marks", QString::fromUtf8("\u2066x\u2069\u200F.png"),
         QStringLiteral("x.png")},
        {"reserved device", QStringLiteral("CON"), QStringLiteral("_CON")},
        {"reserved device with extension", QStringLiteral("lpt1.txt"), QStringLiteral("_lpt1.txt")},
        {"not quite reserved", QStringLiteral("console.txt"), QStringLiteral("console.txt")},
        {"trailing dots and spaces", QStringLiteral("note.txt. . "), QStringLiteral("note.txt")},
        {"leading spaces", QStringLiteral("   a.txt"), QStringLiteral("a.txt")},
        {"windows punctuation", QStringLiteral("a:b*c?d\"e<f>g|h.txt"),
         QStringLiteral("a_b_c_d_e_f_g_h.txt")},
        {"nothing left", QStringLiteral("\u202E\n "), QStringLiteral("file")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(safeFileName(c.name), c.expected);
    }

    // Overlong: cut on a character boundary to the byte budget, the extension kept.
    const QString shortened = safeFileName(longBase + QStringLiteral(".docx"));
    EXPECT_LE(shortened.toUtf8().size(), 200);
    EXPECT_TRUE(shortened.endsWith(QStringLiteral(".docx")));
    EXPECT_TRUE(shortened.startsWith(QString(10, QChar(u'ệ'))));
    EXPECT_FALSE(shortened.contains(QChar::ReplacementCharacter));
}

TEST(SafeFileName, OnlyPathsStrictlyBelowTheFolderAreInside) {
    const QString folder = QDir::tempPath() + QStringLiteral("/cache/a-1");
    EXPECT_TRUE(isInsideFolder(folder, folder + QStringLiteral("/x.txt")));
    EXPECT_FALSE(isInsideFolder(folder, folder));
    EXPECT_FALSE(isInsideFolder(folder, folder + QStringLiteral("/../x.txt")));
    EXPECT_FALSE(isInsideFolder(folder, folder + QStringLiteral("-2/x.txt")));
}
