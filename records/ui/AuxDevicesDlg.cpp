/*
 * Edits a private copy of the auxiliary device list through a tree with one root and one item for
 * each device. Each item stores its index into m_devices, and the root stores -1, so the button
 * handlers go from the current item to the record by that number. Adding and removing change the
 * list first and then rebuild the whole tree. Choosing a type and editing properties run through
 * replaceable functions, which lets a caller drive the handlers without modal dialogs. Callers
 * read the result from Devices() after OK.
 */
#include "records/ui/AuxDevicesDlg.h"

#include "platform/qt/DialogKit.h"
#include "resources/DialogIds.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using records::AuxDeviceRecord;

namespace {

using platform::Id;

// One factory shared by all dialogs, empty until SetPortPageFactory() fills it. As a local static
// it is constructed on first use, so it can be set even during static initialization.
CAuxDevicesDlg::PortPageFactory& PortPages()
{
    static CAuxDevicesDlg::PortPageFactory factory;
    return factory;
}

} // namespace

CAddDeviceDlg::CAddDeviceDlg(QWidget* parent) : QDialog(parent), m_list(new QListWidget(this))
{
    setObjectName(Id(resources::IDD_ADD_DEVICE));
    setWindowTitle(QStringLiteral("Add Device"));
    m_list->setObjectName(Id(resources::IDC_ADD_DEVICE_TYPES));
    // The row number serves as the type number, so each type gets a row in order, even one whose
    // name is empty. Sorting or skipping rows would make GetSelection() return the wrong type.
    for (int type = 0; type < records::kAuxDeviceTypeCount; ++type)
        m_list->addItem(QString::fromLatin1(records::AuxDeviceTypeName(type)));
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select the type of device you want to add:"), this));
    layout->addWidget(m_list);
    layout->addWidget(platform::OkCancelButtons(this, QStringLiteral("Add")));
}

// A list can have a current item that is not selected, for example after merely taking the focus;
// that counts as no choice.
int CAddDeviceDlg::GetSelection() const
{
    return m_list->currentItem() && m_list->currentItem()->isSelected() ? m_list->currentRow() : -1;
}

CDevSettingsPpg::CDevSettingsPpg(QWidget* parent) : QWidget(parent)
{
    setObjectName(Id(resources::IDD_DEV_SETTINGS));
}

CAuxDevicesDlg::CAuxDevicesDlg(const records::AuxDeviceList& devices, QWidget* parent)
    : QDialog(parent), m_devices(devices), m_tree(new QTreeWidget(this))
{
    setObjectName(Id(resources::IDD_AUX_DEVICES));
    setWindowTitle(QStringLiteral("Auxiliary Devices"));
    m_tree->setObjectName(Id(resources::IDC_AUX_DEVICE_TREE));
    m_tree->setHeaderHidden(true);
    m_tree->setIconSize(QSize(16, 15));

    auto* add = new QPushButton(QStringLiteral("&Add..."), this);
    add->setObjectName(Id(resources::IDC_AUX_ADD));
    auto* remove = new QPushButton(QStringLiteral("&Remove"), this);
    remove->setObjectName(Id(resources::IDC_AUX_REMOVE));
    auto* properties = new QPushButton(QStringLiteral("&Properties..."), this);
    properties->setObjectName(Id(resources::IDC_AUX_PROPERTIES));
    connect(add, &QPushButton::clicked, this, &CAuxDevicesDlg::OnAdd);
    connect(remove, &QPushButton::clicked, this, &CAuxDevicesDlg::OnRemove);
    connect(properties, &QPushButton::clicked, this, &CAuxDevicesDlg::OnProperties);
    // The double click has already made the item current, which is what OnProperties() looks at.
    // m_root is read at the time of the click, since each rebuild replaces it.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item != m_root)
            OnProperties();
    });

    auto* side = new QVBoxLayout;
    side->addWidget(add);
    side->addWidget(remove);
    side->addWidget(properties);
    side->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(m_tree);
    row->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(platform::OkCancelButtons(this));

    m_chooseType = [](QWidget* owner) {
        CAddDeviceDlg dialog(owner);
        return dialog.exec() == QDialog::Accepted ? dialog.GetSelection() : -1;
    };
    m_editProperties = &CAuxDevicesDlg::RunPropertiesSheet;
    Rebuild();
}

void CAuxDevicesDlg::SetPortPageFactory(PortPageFactory factory)
{
    PortPages() = std::move(factory);
}

// Clearing the tree deletes its items, so item pointers held from before, m_root included, are
// dead until fetched again. The root ends up current; a caller that wants another selection sets
// it afterwards, as AddDevice() does.
void CAuxDevicesDlg::Rebuild()
{
    // Items carry their record index, so they are rebuilt whenever indexes move.
    m_tree->clear();
    m_root = new QTreeWidgetItem(m_tree, QStringList(QStringLiteral("Devices")));
    m_root->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    m_root->setData(0, Qt::UserRole, -1);
    for (int i = 0; i < m_devices.Count(); ++i) {
        auto* item = new QTreeWidgetItem(
            m_root, QStringList(QString::fromLatin1(records::AuxDeviceTypeName(m_devices.m_devices[i].GetType()))));
        item->setIcon(0, style()->standardIcon(QStyle::SP_DriveHDIcon));
        item->setData(0, Qt::UserRole, i);
    }
    m_root->setExpanded(true);
    m_tree->setCurrentItem(m_root);
}

int CAuxDevicesDlg::SelectedDevice() const
{
    const QTreeWidgetItem* item = m_tree->currentItem();
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

// A cancelled chooser arrives here as -1 and changes nothing. The list itself refuses a type it
// already holds by returning a negative index.
bool CAuxDevicesDlg::AddDevice(int type)
{
    if (type < 0 || type >= records::kAuxDeviceTypeCount)
        return false;
    const int index = m_devices.Add(type);
    if (index < 0)
        return false;
    Rebuild();
    // Rebuild() creates the children in list order, so the record index is also the child's
    // position.
    m_tree->setCurrentItem(m_root->child(index));
    return true;
}

void CAuxDevicesDlg::OnAdd()
{
    AddDevice(m_chooseType ? m_chooseType(this) : -1);
}

void CAuxDevicesDlg::OnRemove()
{
    const QTreeWidgetItem* item = m_tree->currentItem();
    if (!item)
        return;
    // SelectedDevice() gives -1 both for the root and for no current item, so the two are told
    // apart by pointer before it is used.
    if (item == m_root)
        m_devices.RemoveAll();
    else
        m_devices.RemoveAt(SelectedDevice());
    Rebuild();
}

void CAuxDevicesDlg::OnProperties()
{
    const int index = SelectedDevice();
    if (index < 0 || index >= m_devices.Count() || !m_editProperties)
        return;
    // The editor gets the record inside m_devices, not a copy, so what it writes is kept at once.
    // The tree is not rebuilt, since its items show only the type name and the default sheet
    // leaves the type alone.
    m_editProperties(this, m_devices.m_devices[index]);
}

bool CAuxDevicesDlg::RunPropertiesSheet(QWidget* parent, AuxDeviceRecord& device)
{
    // Declared before the sheet and so destroyed after it, because the port page may hold a
    // reference to this copy for as long as it lives.
    AuxDeviceRecord copy = device;
    QDialog sheet(parent);
    sheet.setWindowTitle(QString::fromLatin1(records::AuxDeviceTypeName(device.GetType())) +
                         QStringLiteral(" Properties"));
    auto* tabs = new QTabWidget(&sheet);
    PortPage port;
    if (PortPages())
        port = PortPages()(copy, tabs);
    // Without a factory, or when it returns no page, the sheet has only the "Settings" tab.
    if (port.page)
        tabs->addTab(port.page, QStringLiteral("Port"));
    tabs->addTab(new CDevSettingsPpg(tabs), QStringLiteral("Settings"));
    auto* layout = new QVBoxLayout(&sheet);
    layout->addWidget(tabs);
    layout->addWidget(platform::OkCancelButtons(&sheet));
    if (sheet.exec() != QDialog::Accepted)
        return false;
    // Runs while the sheet still exists, since the callback may read the page's controls. It has
    // to come before the copy below, or its changes would be lost.
    if (port.onOk)
        port.onOk();
    // The pages change only the serial part behind the first bytes.
    std::copy(copy.Bytes().begin() + AuxDeviceRecord::kSerialPartOffset, copy.Bytes().end(),
              device.Bytes().begin() + AuxDeviceRecord::kSerialPartOffset);
    return true;
}
