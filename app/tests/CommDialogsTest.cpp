/*
 * Exercises the dialogs' data exchange without running them modally. A test fills the public
 * members, calls OnInitDialog to carry them into the controls, changes controls as a user would,
 * and calls OnOK, which carries them back or returns false when a value is refused. TestApp comes
 * before the first dialog because Qt widgets need an application object. Where a refusal is
 * expected, a ScriptedPrompt takes the message so that its text can be compared.
 */
#include "app/CommDlg.h"
#include "app/devices/FilterDlg.h"
#include "app/online/DiskFilesDlg.h"

#include "platform/Prompt.h"
#include "platform/qt/testkit/Screenshot.h"
#include "platform/qt/testkit/TestApp.h"
#include "resources/DialogIds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

using app::CCommDlg;
using app::CDiskFilesDlg;

namespace {

template <typename W> W* Control(QWidget& dialog, int id)
{
    // Controls carry their resource number in decimal as object name. findChild returns null
    // unless both the name and the type W match, so a test must ask for the control's actual
    // class.
    return dialog.findChild<W*>(QString::number(id));
}

QString LastEntry(QComboBox* list)
{
    // On an empty list the index is -1 and Qt returns an empty text, which then fails the
    // comparison with a rate.
    return list->itemText(list->count() - 1);
}

} // namespace

TEST(CommDlg, OffersTheFastRatesOnlyWithAUsbSerialAdapter)
{
    TestApp();
    struct Case {
        bool usb, allRates;
        const char* lastBaud;
        const char* lastHigh;
        bool latencyShown;
    };
    // The adapter alone extends only the high rate list, to 1200000. The ordinary list needs
    // allRates as well, as the third row shows.
    const Case cases[] = {
        {false, false, "115200", "115200", false},
        {true, false, "115200", "1200000", true},
        {true, true, "1200000", "1200000", true},
    };
    for (const auto& c : cases) {
        CCommDlg dlg({"/dev/ttyS0"}, c.usb, c.allRates);
        dlg.OnInitDialog();
        EXPECT_EQ(LastEntry(Control<QComboBox>(dlg, resources::IDC_COMM_BAUD)), c.lastBaud);
        EXPECT_EQ(LastEntry(Control<QComboBox>(dlg, resources::IDC_COMM_HIGH_BAUD)), c.lastHigh);
        // The dialog is not shown, so isVisible would be false for every control. isVisibleTo asks
        // whether the control would appear if the dialog did.
        EXPECT_EQ(Control<QSpinBox>(dlg, resources::IDC_COMM_LATENCY)->isVisibleTo(&dlg), c.latencyShown);
        EXPECT_FALSE(Control<QCheckBox>(dlg, resources::IDC_COMM_RTS)->isVisibleTo(&dlg));
        EXPECT_FALSE(Control<QCheckBox>(dlg, resources::IDC_COMM_SD_CARD)->isVisibleTo(&dlg));
    }
}

// A rate the list does not offer opens unselected and survives OK; a typed
// stable device path is kept whole.
TEST(CommDlg, KeepsAnUnofferedRateAndAWholeTypedPath)
{
    TestApp();
    CCommDlg dlg({"/dev/ttyS0", "/dev/ttyUSB0"}, false, false);
    dlg.m_strPortName = "/dev/ttyUSB0";
    // Without an adapter the list ends at 115200, so this rate has no entry to select.
    dlg.m_nBaudRate = 1200000;
    dlg.m_nHighBaudRate = 38400;
    dlg.m_nTimeout = 7;
    dlg.OnInitDialog();
    auto* port = Control<QComboBox>(dlg, resources::IDC_COMM_PORT);
    EXPECT_EQ(port->currentIndex(), 1);
    EXPECT_EQ(Control<QComboBox>(dlg, resources::IDC_COMM_BAUD)->currentIndex(), -1);
    EXPECT_EQ(Control<QComboBox>(dlg, resources::IDC_COMM_HIGH_BAUD)->currentText(), "38400");
    platform::testkit::SaveScreenshot(dlg, "CommDlg");

    const std::string byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A12345-if00-port0";
    // The typed path is not among the two ports passed in, so OnOK has to take the edit text and
    // not the selected entry.
    port->setEditText(QString::fromStdString(byId));
    Control<QCheckBox>(dlg, resources::IDC_COMM_HARD_BREAK)->setChecked(true);
    ASSERT_TRUE(dlg.OnOK());
    EXPECT_EQ(dlg.m_strPortName, byId);
    // With index -1 there is no selection to read, and OnOK must leave the member at the value it
    // had before the dialog opened.
    EXPECT_EQ(dlg.m_nBaudRate, 1200000);
    EXPECT_EQ(dlg.m_nHighBaudRate, 38400);
    EXPECT_EQ(dlg.m_nTimeout, 7);
    EXPECT_TRUE(dlg.m_bHardBreak);
}

TEST(CommDlg, ABusyPortLocksThePortAndTheRates)
{
    TestApp();
    CCommDlg dlg({"/dev/ttyS0"}, true, false);
    // Set ahead of OnInitDialog, so that the controls are already locked when the dialog opens.
    // The timeout stays editable, as it is not among the locked lists.
    dlg.m_nBusy = 1;
    dlg.OnInitDialog();
    for (int id : {resources::IDC_COMM_PORT, resources::IDC_COMM_BAUD, resources::IDC_COMM_HIGH_BAUD})
        EXPECT_FALSE(Control<QComboBox>(dlg, id)->isEnabled()) << id;
    EXPECT_TRUE(Control<QSpinBox>(dlg, resources::IDC_COMM_TIMEOUT)->isEnabled());
}

TEST(DiskFilesDlg, ANewFileOnReachingTheMaximumForcesDatedNamesAndNoAppending)
{
    TestApp();
    CDiskFilesDlg dlg;
    // Both start switched on so that the later checks can see them being cleared.
    dlg.m_bAppend = true;
    dlg.m_bIncludeMarker = true;
    dlg.OnInitDialog();
    EXPECT_TRUE(Control<QCheckBox>(dlg, resources::IDC_DISK_MARKER)->isEnabled());
    EXPECT_FALSE(Control<QComboBox>(dlg, resources::IDC_DISK_UNIT)->isEnabled());
    EXPECT_FALSE(Control<QCheckBox>(dlg, resources::IDC_DISK_WAVE_SPECTRUM)->isVisibleTo(&dlg));

    // setChecked emits Qt's toggled signal, so the dependent controls change at once, without
    // OnOK. No radio button has been touched yet, so starting a new file is the choice in force
    // when the limit is turned on.
    Control<QCheckBox>(dlg, resources::IDC_DISK_MAX_SIZE)->setChecked(true);
    EXPECT_TRUE(Control<QCheckBox>(dlg, resources::IDC_DISK_DATE_TIME)->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(dlg, resources::IDC_DISK_DATE_TIME)->isEnabled());
    EXPECT_FALSE(Control<QCheckBox>(dlg, resources::IDC_DISK_APPEND)->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(dlg, resources::IDC_DISK_APPEND)->isEnabled());
    EXPECT_FALSE(Control<QCheckBox>(dlg, resources::IDC_DISK_MARKER)->isChecked());
    EXPECT_TRUE(Control<QComboBox>(dlg, resources::IDC_DISK_UNIT)->isEnabled());
    platform::testkit::SaveScreenshot(dlg, "DiskFilesDlg");

    // Stopping at the maximum needs no further file names, so both boxes become available again.
    // Whether they regain their earlier check marks is not tested.
    Control<QRadioButton>(dlg, resources::IDC_DISK_STOP)->setChecked(true);
    EXPECT_TRUE(Control<QCheckBox>(dlg, resources::IDC_DISK_APPEND)->isEnabled());
    EXPECT_TRUE(Control<QCheckBox>(dlg, resources::IDC_DISK_DATE_TIME)->isEnabled());
}

TEST(DiskFilesDlg, TheChosenFileGivesTheBaseNameAndTheSizeIsRangeChecked)
{
    TestApp();
    CDiskFilesDlg dlg;
    platform::ScriptedPrompt prompt;
    dlg.SetPrompt(&prompt);
    dlg.OnInitDialog();
    // Only the extension of the last path part is cut: the dot in "run.1" stays. The second call,
    // with no extension, shows that the folder's dot is not mistaken for one.
    dlg.ApplyBrowsedPath("/data/run.1/site4.qvf");
    EXPECT_EQ(dlg.m_strBaseName, "/data/run.1/site4");
    dlg.ApplyBrowsedPath("/data/run.1/site4");
    EXPECT_EQ(dlg.m_strBaseName, "/data/run.1/site4");

    auto* size = Control<QLineEdit>(dlg, resources::IDC_DISK_MAX_VALUE);
    // Zero lies just below the range. The refused OnOK leaves the dialog usable, so the same
    // object then accepts 4294967295, the largest unsigned 32-bit value, which a signed int could
    // not hold.
    size->setText("0");
    EXPECT_FALSE(dlg.OnOK());
    ASSERT_EQ(prompt.Asked().size(), 1u);
    EXPECT_EQ(prompt.Asked()[0].text, "Please enter an integer between 1 and 4294967295.");
    size->setText("4294967295");
    EXPECT_TRUE(dlg.OnOK());
    EXPECT_EQ(dlg.m_nMaxSize, 4294967295u);
    EXPECT_EQ(dlg.m_strBaseName, "/data/run.1/site4");
}

TEST(FilterDlg, ATimeConstantOutsideItsRangeIsRefused)
{
    TestApp();
    app::CFilterDlg dlg;
    platform::ScriptedPrompt prompt;
    dlg.SetPrompt(&prompt);
    dlg.m_dFilterConstant = 2.5;
    dlg.OnInitDialog();
    auto* edit = Control<QLineEdit>(dlg, resources::IDC_FILTER_CONSTANT);
    EXPECT_EQ(edit->text(), "2.5");
    edit->setText("70000");
    EXPECT_FALSE(dlg.OnOK());
    ASSERT_EQ(prompt.Asked().size(), 1u);
    EXPECT_EQ(prompt.Asked()[0].text, "Please enter a number between 0 and 65535.");
    // A refused value must not reach the member, which still holds 2.5. The upper limit itself is
    // accepted, as the next OnOK shows.
    EXPECT_EQ(dlg.m_dFilterConstant, 2.5);
    edit->setText("65535");
    EXPECT_TRUE(dlg.OnOK());
    EXPECT_EQ(dlg.m_dFilterConstant, 65535);
}

TEST(FileMarkDlg, TheTagComesBackAsTyped)
{
    TestApp();
    app::CFileMarkDlg dlg;
    dlg.m_strTag = "first";
    dlg.OnInitDialog();
    // The line break must survive as a single \n, neither dropped nor turned into \r\n.
    Control<QPlainTextEdit>(dlg, resources::IDC_FILE_MARK_TAG)->setPlainText("buoy 4\nrecovered");
    EXPECT_TRUE(dlg.OnOK());
    EXPECT_EQ(dlg.m_strTag, "buoy 4\nrecovered");
}
