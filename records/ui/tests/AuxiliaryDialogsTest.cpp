/*
 * Drives the auxiliary device and analog scaling dialogs by calling their handlers directly and
 * reading the controls, mostly without showing a window. Controls are looked up by their decimal
 * resource id, and the device dialog's chooser and editor are replaced by lambdas so that nothing
 * waits for a user. Only the properties sheet really runs modally, closed by a timer. Each test
 * calls TestApp() before building a widget, because Qt needs an application object for that.
 */
#include "records/ui/AnalogScalingDlg.h"
#include "records/ui/AuxDevicesDlg.h"
#include "platform/qt/testkit/TestApp.h"
#include "resources/DialogIds.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using records::AuxDeviceList;
using records::AuxDeviceRecord;

namespace {

// Gives null when the name or the widget type does not match, so a test asserts the pointer before
// relying on it where either is in question.
template <typename T> T* Control(QWidget& dialog, int id)
{
    return dialog.findChild<T*>(QString::number(id));
}

QStringList DeviceNames(const CAuxDevicesDlg& dialog)
{
    QStringList names;
    const QTreeWidgetItem* root = dialog.Tree()->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i)
        names << root->child(i)->text(0);
    return names;
}

} // namespace

TEST(CAuxDevicesDlg, ShowsTheDevicesUnderTheirRoot)
{
    TestApp();
    AuxDeviceList list;
    // Added as type 2 and then type 0, to show that the tree follows the list's order and not the
    // type numbers.
    list.Add(2);
    list.Add(0);
    CAuxDevicesDlg dialog(list);
    EXPECT_EQ(dialog.objectName(), "220");
    ASSERT_EQ(Control<QTreeWidget>(dialog, resources::IDC_AUX_DEVICE_TREE), dialog.Tree());
    EXPECT_EQ(dialog.Tree()->topLevelItem(0)->text(0), "Devices");
    EXPECT_EQ(DeviceNames(dialog), (QStringList{"NMEA out", "Brantoll"}));
    for (int id : {resources::IDC_AUX_ADD, resources::IDC_AUX_REMOVE, resources::IDC_AUX_PROPERTIES})
        EXPECT_NE(Control<QWidget>(dialog, id), nullptr) << id;
}

TEST(CAuxDevicesDlg, AddsEachTypeOnceAndSelectsTheNewDevice)
{
    TestApp();
    CAuxDevicesDlg dialog(AuxDeviceList{});
    int choice = 1;
    // Captures choice by reference, so changing the variable changes what the next OnAdd()
    // receives; -1 stands for a cancelled dialog.
    dialog.SetTypeChooser([&](QWidget*) { return choice; });
    dialog.OnAdd();
    dialog.OnAdd(); // "LoadCell" twice adds one device
    EXPECT_EQ(dialog.Devices().m_count, 1);
    choice = -1;
    dialog.OnAdd();
    choice = 2;
    dialog.OnAdd();
    EXPECT_EQ(DeviceNames(dialog), (QStringList{"LoadCell", "NMEA out"}));
    EXPECT_EQ(dialog.Tree()->currentItem()->text(0), "NMEA out");
    EXPECT_EQ(dialog.Devices().m_devices[1].GetBaudRate(), 9600);
}

TEST(CAuxDevicesDlg, RemovingKeepsEveryItemBoundToItsOwnDevice)
{
    TestApp();
    AuxDeviceList list;
    list.Add(0);
    list.Add(1);
    list.Add(2);
    // A baud rate unlike the others marks this record. Once the first device is gone it moves from
    // index 2 to 1, and reading 115200 through the second child proves that the item followed it.
    list.m_devices[2].SetBaudRate(115200);
    CAuxDevicesDlg dialog(list);
    int editedBaud = 0;
    dialog.SetPropertiesEditor([&](QWidget*, AuxDeviceRecord& device) {
        editedBaud = device.GetBaudRate();
        device.SetBaudRate(4800);
        return true;
    });
    QTreeWidgetItem* root = dialog.Tree()->topLevelItem(0);
    dialog.Tree()->setCurrentItem(root->child(0));
    dialog.OnRemove();
    // OnRemove() rebuilt the tree and deleted the old items, so the earlier root pointer must not
    // be used again.
    root = dialog.Tree()->topLevelItem(0);
    EXPECT_EQ(DeviceNames(dialog), (QStringList{"LoadCell", "NMEA out"}));
    dialog.Tree()->setCurrentItem(root->child(1));
    dialog.OnProperties();
    EXPECT_EQ(editedBaud, 115200);
    // The editor wrote through its reference, so 4800 is now in the dialog's own list.
    EXPECT_EQ(dialog.Devices().m_devices[1].GetBaudRate(), 4800);

    // The root has no properties; removing it removes every device.
    editedBaud = 0;
    dialog.Tree()->setCurrentItem(dialog.Tree()->topLevelItem(0));
    dialog.OnProperties();
    EXPECT_EQ(editedBaud, 0);
    dialog.OnRemove();
    EXPECT_EQ(dialog.Devices().m_count, 0);
    EXPECT_TRUE(DeviceNames(dialog).isEmpty());
}

TEST(CAuxDevicesDlg, PropertiesSheetTakesBackOnlyTheSerialPart)
{
    TestApp();
    // The device passed in is the sheet's working copy, and the callback runs only after OK. It
    // changes one value on each side of the serial boundary to show which of them comes back.
    CAuxDevicesDlg::SetPortPageFactory([](AuxDeviceRecord& device, QWidget* parent) {
        CAuxDevicesDlg::PortPage page;
        page.page = new QWidget(parent);
        page.onOk = [&device] {
            device.SetBaudRate(38400);
            device.SetType(9); // outside the serial part: not taken back
        };
        return page;
    });
    AuxDeviceRecord device = AuxDeviceRecord::MakeDefault(1);
    // Cancel goes first: it has to leave the record at 9600, and the second pass then starts from
    // that unchanged record and ends at 38400.
    for (bool accept : {false, true}) {
        // Queued before the call, because exec() blocks; the timer fires inside the sheet's own
        // event loop and closes it.
        QTimer::singleShot(0, [accept] {
            auto* sheet = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(sheet, nullptr);
            EXPECT_EQ(sheet->windowTitle(), "LoadCell Properties");
            accept ? sheet->accept() : sheet->reject();
        });
        EXPECT_EQ(CAuxDevicesDlg::RunPropertiesSheet(nullptr, device), accept);
        EXPECT_EQ(device.GetBaudRate(), accept ? 38400 : 9600);
        EXPECT_EQ(device.GetType(), 1);
    }
    // The factory is static and would outlive this test, so it is emptied for the tests that
    // follow.
    CAuxDevicesDlg::SetPortPageFactory({});
}

TEST(CAddDeviceDlg, ListsTheFiveTypeSlots)
{
    TestApp();
    CAddDeviceDlg dialog;
    QListWidget* list = Control<QListWidget>(dialog, resources::IDC_ADD_DEVICE_TYPES);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 5);
    EXPECT_EQ(list->item(1)->text(), "LoadCell");
    // The last slot has no name but keeps its row, since the row number is the type number.
    EXPECT_EQ(list->item(4)->text(), "");
    EXPECT_EQ(dialog.GetSelection(), -1);
    // Making a row current also selects it, which GetSelection() requires.
    list->setCurrentRow(2);
    EXPECT_EQ(dialog.GetSelection(), 2);
}

TEST(CAnalogScalingDlg, LoadsAndStoresBothInputs)
{
    TestApp();
    CAnalogScalingDlg dialog;
    dialog.m_inputs[1].conversion = 1;
    dialog.m_inputs[1].label = "Oxygen";
    dialog.m_inputs[1].sensorMax = 4.5;
    // exec() would block, so the test loads the controls itself.
    dialog.LoadControls();
    auto* conversion2 = Control<QComboBox>(dialog, resources::IDC_ANALOG_CONVERSION2);
    ASSERT_NE(conversion2, nullptr);
    ASSERT_EQ(conversion2->count(), 2);
    EXPECT_EQ(conversion2->itemText(0), "NONE");
    EXPECT_EQ(conversion2->itemText(1), "DO% sat -> mg/l (ppm)");
    EXPECT_EQ(conversion2->currentIndex(), 1);
    // The first input was left alone and shows its default, so the two columns are not mixed up.
    EXPECT_EQ(Control<QComboBox>(dialog, resources::IDC_ANALOG_CONVERSION1)->currentIndex(), 0);
    EXPECT_EQ(Control<QLineEdit>(dialog, resources::IDC_ANALOG_LABEL2)->text(), "Oxygen");
    EXPECT_EQ(Control<QLineEdit>(dialog, resources::IDC_ANALOG_SENSOR_MAX2)->text(), "4.5");

    Control<QLineEdit>(dialog, resources::IDC_ANALOG_ENG_MAX1)->setText("250");
    Control<QLineEdit>(dialog, resources::IDC_ANALOG_OFFSET2)->setText("-1.5");
    Control<QLineEdit>(dialog, resources::IDC_ANALOG_UNIT1)->setText("NTU");
    conversion2->setCurrentIndex(0);
    ASSERT_TRUE(dialog.OnOK());
    EXPECT_DOUBLE_EQ(dialog.m_inputs[0].engineeringMax, 250.0);
    EXPECT_DOUBLE_EQ(dialog.m_inputs[1].offset, -1.5);
    EXPECT_EQ(dialog.m_inputs[0].unit, "NTU");
    EXPECT_EQ(dialog.m_inputs[1].conversion, 0);

    // A field without a number keeps the dialog open and the values as they were.
    Control<QLineEdit>(dialog, resources::IDC_ANALOG_SENSOR_MIN1)->setText("abc");
    Control<QLineEdit>(dialog, resources::IDC_ANALOG_ENG_MIN2)->setText("3");
    // Sensor min of the first input is the first number read, so OnOK() stops there. The valid "3"
    // in the other column is not stored, and engineeringMin stays 0.0.
    EXPECT_FALSE(dialog.OnOK());
    EXPECT_DOUBLE_EQ(dialog.m_inputs[1].engineeringMin, 0.0);

    bool formulaShown = false;
    // The label has to start with the heading followed by a newline, which also shows that the
    // carriage returns of the source text were replaced.
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        formulaShown |= label->text().startsWith("Scaling and conversion to Engineering Units:\n");
    EXPECT_TRUE(formulaShown);
}
