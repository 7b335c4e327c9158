#include "app/AboutDlg.h"

#include "platform/qt/DialogKit.h"
#include "resources/DialogIds.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

namespace app {

using platform::Named;
namespace ids = resources;

namespace {

QPushButton* LinkButton(QWidget* parent, int id, const QString& text, const QString& tip, const QUrl& target)
{
    auto* button = Named(new QPushButton(text, parent), id);
    button->setFlat(true);
    button->setToolTip(tip);
    // An empty web page setting becomes an empty QUrl, so this test is what greys the button.
    button->setEnabled(target.isValid() && !target.isEmpty());
    // The target is captured by value, because the reference parameter is long gone when the click
    // comes.
    QObject::connect(button, &QPushButton::clicked, parent, [target] { QDesktopServices::openUrl(target); });
    return button;
}

} // namespace

CAboutDlg::CAboutDlg(const std::string& programName, const std::string& versionText, const std::string& webPage,
                     const std::string& mailAddress, QWidget* parent)
    : QDialog(parent)
{
    const QString name = QString::fromStdString(programName);
    setObjectName(platform::Id(ids::IDD_ABOUT));
    setWindowTitle(QStringLiteral("About ") + name);
    auto* icon = Named(new QLabel(this), ids::IDC_ABOUT_ICON);
    icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    auto* layout = new QGridLayout(this);
    layout->addWidget(icon, 0, 0, 2, 1);
    layout->addWidget(Named(new QLabel(name, this), ids::IDC_ABOUT_NAME), 0, 1);
    layout->addWidget(Named(new QLabel(QString::fromStdString(versionText), this), ids::IDC_ABOUT_VERSION), 1, 1);
    const QString web = QString::fromStdString(webPage);
    const QString mail = QString::fromStdString(mailAddress);
    layout->addWidget(LinkButton(this, ids::IDC_ABOUT_WEB, web.isEmpty() ? QStringLiteral("Velmora") : web,
                                 QStringLiteral("Visit Velmora site"), QUrl(web)),
                      2, 1);
    // The prefix "mailto:" alone would already be a non-empty URL and leave the button enabled, so
    // an empty address has to pass an empty QUrl instead.
    layout->addWidget(LinkButton(this, ids::IDC_ABOUT_MAIL, mail.isEmpty() ? QStringLiteral("E-mail") : mail,
                                 QStringLiteral("Send e-mail to Velmora"),
                                 mail.isEmpty() ? QUrl() : QUrl(QStringLiteral("mailto:") + mail)),
                      3, 1);
    auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    ok->button(QDialogButtonBox::Ok)->setObjectName(platform::Id(ids::IDC_OK));
    connect(ok, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(ok, 4, 0, 1, 2);
    platform::FitTitle(*this);
}

} // namespace app
