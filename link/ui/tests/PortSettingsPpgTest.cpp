/*
 * Opens the port settings page on a device record and checks both directions: the record's values
 * select list entries, and OnOK() writes the selections back. The page works on its own record,
 * which Device() returns, and CopySerialPartTo() then moves the serial settings into another
 * record. Values missing from a list are tested apart, because the port and the rate treat them
 * differently.
 */
#include "link/ui/PortSettingsPpg.h"

#include "platform/qt/testkit/Screenshot.h"
#include "platform/qt/testkit/TestApp.h"
#include "resources/DialogIds.h"

#include <QComboBox>

#include <gtest/gtest.h>

using devlink::CPortSettingsPpg;
using records::AuxDeviceRecord;

namespace {

QComboBox* List(CPortSettingsPpg& page, int id)
{
    return page.findChild<QComboBox*>(QString::number(id));
}

// Parity, stop bits and flow control are stored as codes, not as amounts: the stop bits value 1 is
// shown as "1.5", parity 2 as "Odd" and flow control 2 as "None".
AuxDeviceRecord Device(const std::string& port, int baud, uint8_t dataBits)
{
    AuxDeviceRecord device = AuxDeviceRecord::MakeDefault(1);
    device.SetCommPort(port);
    device.SetBaudRate(baud);
    device.SetDataBits(dataBits);
    device.SetParity(2);
    device.SetStopBits(1);
    device.SetFlowCtrl(2);
    return device;
}

const std::vector<std::string> kPorts = {"/dev/ttyS0", "/dev/ttyUSB0"};

} // namespace

TEST(PortSettingsPpg, ShowsTheDeviceAndTakesTheChoicesBack)
{
    TestApp();
    CPortSettingsPpg page(Device("/dev/ttyUSB0", 9600, 7), kPorts);
    EXPECT_EQ(List(page, resources::IDC_PORT_COM)->currentText(), "/dev/ttyUSB0");
    EXPECT_EQ(List(page, resources::IDC_PORT_BAUD)->currentText(), "9600");
    EXPECT_EQ(List(page, resources::IDC_PORT_DATA_BITS)->currentText(), "7");
    EXPECT_EQ(List(page, resources::IDC_PORT_PARITY)->currentText(), "Odd");
    EXPECT_EQ(List(page, resources::IDC_PORT_STOP_BITS)->currentText(), "1.5");
    EXPECT_EQ(List(page, resources::IDC_PORT_FLOW)->currentText(), "None");
    platform::testkit::SaveScreenshot(page, "PortSettingsPpg");

    // Entry 0 of this list is 5 data bits.
    List(page, resources::IDC_PORT_DATA_BITS)->setCurrentIndex(0);
    List(page, resources::IDC_PORT_BAUD)->setCurrentText("115200");
    List(page, resources::IDC_PORT_COM)->setCurrentIndex(0);
    // The record is read after this call, which is what carries the selections into it.
    page.OnOK();
    EXPECT_EQ(page.Device().GetDataBits(), 5);
    EXPECT_EQ(page.Device().GetBaudRate(), 115200);
    EXPECT_EQ(page.Device().GetCommPort(), "/dev/ttyS0");
}

// A port the PC lacks opens unselected and OK stores no port; a rate the
// list lacks opens unselected and OK keeps it.
TEST(PortSettingsPpg, ValuesTheListsLackOpenUnselected)
{
    TestApp();
    CPortSettingsPpg page(Device("/dev/ttyACM7", 14400, 8), kPorts);
    // An index of -1 is Qt's value for a list with no selection.
    EXPECT_EQ(List(page, resources::IDC_PORT_COM)->currentIndex(), -1);
    EXPECT_EQ(List(page, resources::IDC_PORT_BAUD)->currentIndex(), -1);
    page.OnOK();
    EXPECT_EQ(page.Device().GetCommPort(), "");
    EXPECT_EQ(page.Device().GetBaudRate(), 14400);
}

TEST(PortSettingsPpg, OnlyTheSerialPartGoesBack)
{
    TestApp();
    CPortSettingsPpg page(Device("/dev/ttyS0", 4800, 8), kPorts);
    page.OnOK();
    // Type 3 differs from the page's type 1, and the marked byte lies outside the serial settings;
    // a copy of the whole record would overwrite both.
    AuxDeviceRecord other = AuxDeviceRecord::MakeDefault(3);
    other.Bytes()[4] = 0x5A;
    page.CopySerialPartTo(other);
    EXPECT_EQ(other.GetType(), 3);
    EXPECT_EQ(other.Bytes()[4], 0x5A);
    EXPECT_EQ(other.GetBaudRate(), 4800);
    EXPECT_EQ(other.GetCommPort(), "/dev/ttyS0");
}
