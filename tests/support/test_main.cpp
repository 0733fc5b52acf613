#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>

// Tests run inside a Qt application so that timers, sockets and coroutines have an event loop.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("KorviTest"));
    QCoreApplication::setApplicationName(QStringLiteral("korvichat-test"));
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
