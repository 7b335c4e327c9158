#pragma once

#include "records/AuxDevice.h"

#include <QDialog>

#include <functional>

class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// Dialog 223: picks one device type to add.
class CAddDeviceDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAddDeviceDlg(QWidget* parent = nullptr);
    // The selected type, -1 when none.
    int GetSelection() const;
    QListWidget* List() const { return m_list; }

private:
    QListWidget* m_list;
};

// Property page 225: the device's own settings; it has no controls yet.
class CDevSettingsPpg : public QWidget {
    Q_OBJECT
public:
    explicit CDevSettingsPpg(QWidget* parent = nullptr);
};

// Dialog 220: the list of auxiliary devices, each type at most once.
class CAuxDevicesDlg : public QDialog {
    Q_OBJECT
public:
    // Asks for a device type to add; -1 when the user chose none.
    using TypeChooser = std::function<int(QWidget* parent)>;
    // Runs the properties sheet over a device; true when it ended with OK.
    using PropertiesEditor = std::function<bool(QWidget* parent, records::AuxDeviceRecord& device)>;
    // The "Port" page over the serial part of a device, when the program has
    // one: the page and what its OK does (write its controls into the device).
    struct PortPage {
        QWidget* page = nullptr;
        std::function<void()> onOk;
    };
    using PortPageFactory = std::function<PortPage(records::AuxDeviceRecord& device, QWidget* parent)>;

    explicit CAuxDevicesDlg(const records::AuxDeviceList& devices, QWidget* parent = nullptr);

    const records::AuxDeviceList& Devices() const { return m_devices; }
    QTreeWidget* Tree() const { return m_tree; }

    void SetTypeChooser(TypeChooser chooser) { m_chooseType = std::move(chooser); }
    void SetPropertiesEditor(PropertiesEditor editor) { m_editProperties = std::move(editor); }
    static void SetPortPageFactory(PortPageFactory factory);

    // The handlers of the buttons and of a double click on a device.
    void OnAdd();
    void OnRemove();
    void OnProperties();
    // Appends a device of the type unless it exists; false when nothing was added.
    bool AddDevice(int type);

    // The default properties sheet: "<type> Properties" with the "Port" and
    // "Settings" pages; the port page edits a copy taken back on OK.
    static bool RunPropertiesSheet(QWidget* parent, records::AuxDeviceRecord& device);

private:
    void Rebuild();
    int SelectedDevice() const;

    records::AuxDeviceList m_devices;
    QTreeWidget* m_tree;
    QTreeWidgetItem* m_root = nullptr;
    TypeChooser m_chooseType;
    PropertiesEditor m_editProperties;
};
