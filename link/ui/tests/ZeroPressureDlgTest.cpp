/*
 * Builds the dialog and checks its title, two label texts and two numbered buttons, then saves a
 * picture of it.
 */
#include "link/ui/ZeroPressureDlg.h"

#include "platform/qt/testkit/Screenshot.h"
#include "platform/qt/testkit/TestApp.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

TEST(ZeroPressureDlg, AsksForTheInstrumentInAirAndWarnsOfTheRecorder)
{
    TestApp();
    devlink::CZeroPressureDlg dialog;
    EXPECT_EQ(dialog.objectName(), "231");
    EXPECT_EQ(dialog.windowTitle(), "Set Zero Pressure");
    QStringList texts;
    // The texts of the labels are gathered first, so it does not matter which label holds a
    // sentence, but contains still needs the whole label text to match.
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Place the instrument in air and press OK."));
    EXPECT_TRUE(texts.contains(
        "Please be aware that all data on the recorder will be erased when calibrating the pressure sensor."));
    ASSERT_NE(dialog.findChild<QPushButton*>("1"), nullptr);
    ASSERT_NE(dialog.findChild<QPushButton*>("2"), nullptr);
    platform::testkit::SaveScreenshot(dialog, "ZeroPressureDlg");
}

} // namespace
