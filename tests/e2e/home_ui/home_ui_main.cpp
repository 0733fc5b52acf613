#include <gtest/gtest.h>

#include <QApplication>

#include "app/client_app.h"

int main(int argc, char** argv) {
    // Offscreen unless a run asks for a display (the X clipboard runs).
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ClientApp::prepareProcess();
    // The application object the client's own start makes (QTest's input functions take it
    // for one, too).
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
