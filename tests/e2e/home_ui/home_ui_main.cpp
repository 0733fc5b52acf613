/*
 * Runs the registered tests under the offscreen platform, chosen before the application object
 * reads it.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "app/client_app.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ClientApp::prepareProcess();
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
