/*
 * Runs the GoogleTest suite with a QApplication alive, so that tests can create widgets.
 */
#include "support/TestSandbox.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Set before QApplication is made, which picks its platform then; a caller's own choice
    // stands.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    installProcessSandbox();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
