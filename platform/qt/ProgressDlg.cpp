/*
 * Shows the progress of an operation that runs on the window's own thread and collects the user's
 * cancel request. Create disables the owner, resets the texts and shows the window; Destroy undoes
 * this and hides it, leaving the object ready for the next Create. In between, the operation moves
 * the bar and calls CheckCancel, which is where pending clicks get handled. The button, Esc and
 * the close box all just set one flag, which CheckCancel reads and clears.
 */
#include "platform/qt/ProgressDlg.h"

#include "resources/DialogIds.h"
#include "resources/StringTable.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace platform {

namespace {
QString Id(int id)
{
    return QString::number(id);
}
const QString kInitialPercent = QStringLiteral(" 0 %");
const QString kInitialStatus = QStringLiteral("Status (9600 bps) ...");
} // namespace

// The window has no Qt parent: a disabled owner would otherwise disable it too.
CProgressDlg::CProgressDlg(QWidget* owner)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint), m_bar(new QProgressBar(this)),
      m_percent(new QLabel(kInitialPercent, this)), m_status(new QLabel(kInitialStatus, this)),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), this)), m_owner(owner)
{
    setObjectName(Id(resources::IDD_PROGRESS));
    setWindowTitle(QStringLiteral("Firmware Upgrade"));
    m_bar->setObjectName(Id(resources::IDC_PROGRESS_BAR));
    m_bar->setTextVisible(false);
    m_percent->setObjectName(Id(resources::IDC_PROGRESS_PERCENT));
    m_status->setObjectName(Id(resources::IDC_PROGRESS_STATUS));
    m_cancel->setObjectName(Id(resources::IDC_CANCEL));
    // Enter presses Cancel as well.
    m_cancel->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });

    auto* row = new QHBoxLayout;
    row->addWidget(m_bar, 1);
    row->addWidget(m_percent);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(m_status);
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
    m_bar->setRange(m_lower, m_upper);
}

CProgressDlg::~CProgressDlg()
{
    // Otherwise an owner disabled by Create would stay disabled after the window is gone.
    Destroy();
}

bool CProgressDlg::Create(QWidget* parent)
{
    // A second call leaves the running display and its owner untouched.
    if (m_created)
        return true;
    QWidget* owner = parent ? parent->window() : nullptr;
    // Only an owner that was enabled is remembered, so Destroy never enables a window that
    // something else had disabled.
    if (owner && owner->isEnabled()) {
        owner->setEnabled(false);
        m_disabledOwner = owner;
    }
    // the window lives on between operations; each one starts from its initial texts
    m_percent->setText(kInitialPercent);
    m_status->setText(kInitialStatus);
    m_cancel->setText(QStringLiteral("Cancel"));
    // The range survives from earlier SetRange calls, while the position starts again at the lower
    // end.
    m_bar->setRange(m_lower, m_upper);
    m_bar->setValue(m_lower);
    // Replaces any earlier title, so SetTitle and SetStatus take lasting effect only after Create.
    setWindowTitle(QString::fromStdString(resources::LoadString(static_cast<uint32_t>(m_titleId))));
    // Drops a request left over from the previous operation.
    m_cancelRequested = false;
    show();
    m_created = true;
    return true;
}

void CProgressDlg::Destroy()
{
    if (!m_created)
        return;
    m_created = false;
    // The pointer is null if the owner was deleted meanwhile. The owner is enabled before the
    // hide, so that it can take over the activation.
    if (m_disabledOwner)
        m_disabledOwner->setEnabled(true);
    m_disabledOwner = nullptr;
    hide();
}

void CProgressDlg::closeEvent(QCloseEvent* event)
{
    // closing the window asks for a cancel, as the button does
    OnCancel();
    // The window stays until the operation itself calls Destroy.
    event->ignore();
}

void CProgressDlg::SetTitle(const std::string& title)
{
    setWindowTitle(QString::fromStdString(title));
}

void CProgressDlg::SetStatus(const std::string& status)
{
    m_status->setText(QString::fromStdString(status));
}

void CProgressDlg::SetRange(int lower, int upper)
{
    m_lower = lower;
    m_upper = upper;
    m_bar->setRange(lower, upper);
}

void CProgressDlg::SetStep(int step)
{
    m_step = step;
}

void CProgressDlg::SetPos(int position)
{
    // a position past either end holds the bar there; the bar alone would ignore it
    m_bar->setValue(std::clamp(position, m_bar->minimum(), m_bar->maximum()));
    UpdatePercent(m_bar->value()); // the figure beside the bar is always the bar's
}

void CProgressDlg::StepIt()
{
    int position = m_bar->value() + m_step;
    // With the range 0 to 100 and a step of 10, 95 goes to 105 and wraps to 5, while exactly 100
    // stays 100.
    if (position > m_upper) // the bar wraps round, as a stepped bar does
        position = m_lower + (position - m_upper);
    m_bar->setValue(position);
    UpdatePercent(m_bar->value());
}

int CProgressDlg::GetPos() const
{
    return m_bar->value();
}

void CProgressDlg::UpdatePercent(int position)
{
    // Before Create there is nothing to keep, as Create resets the text.
    if (!m_created)
        return;
    // The qualified name is needed because the member PercentText hides the free function.
    const QString text = QString::fromStdString(platform::PercentText(position, m_lower, m_upper));
    if (m_percent->text() != text)
        m_percent->setText(text);
}

bool CProgressDlg::CheckCancel()
{
    if (m_created)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    const bool requested = m_cancelRequested;
    // One request is reported once; an operation that ignores it will not see it again.
    m_cancelRequested = false;
    return requested;
}

QString CProgressDlg::PercentText() const
{
    return m_percent->text();
}

QString CProgressDlg::StatusText() const
{
    return m_status->text();
}

void CProgressDlg::SetCancelText(const std::string& text)
{
    // Lasts until the next Create, which puts "Cancel" back.
    m_cancel->setText(QString::fromStdString(text));
}

} // namespace platform
