/*
 * Lays out the installer dialog as a form of site combo and unit number over OK and Cancel. The
 * constructor proposes the next unit number, and loadSites must then fill the combo from the
 * registry's sites; it returns false, after a message, when there are none.
 */
#include "frminstaller.h"

#include "named.h"
#include "platform/dialogs.h"
#include "registry/registry.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Only a reference to registry is kept, so the registry must outlive the dialog.
frmInstaller::frmInstaller(const Registry &registry, QWidget *parent)
    : QDialog(parent)
    , LabelSite(named(new QLabel(QStringLiteral("Site")), "LabelSite"))
    , ComboInstallerSites(named(new QComboBox, "ComboInstallerSites"))
    , LabelUnit(named(new QLabel(QStringLiteral("Unit Number")), "LabelUnit"))
    , txtUnitNumber(named(new QLineEdit, "txtUnitNumber"))
    , cmdOK(named(new QPushButton(QStringLiteral("OK")), "cmdOK"))
    , cmdCancel(named(new QPushButton(QStringLiteral("Cancel")), "cmdCancel"))
    , m_registry(registry)
{
    setObjectName(QStringLiteral("frmInstaller"));
    setWindowTitle(QStringLiteral("Select Site and Starting Unit Number"));
    LabelSite->setBuddy(ComboInstallerSites);
    LabelUnit->setBuddy(txtUnitNumber);
    ComboInstallerSites->setMinimumWidth(220);

    auto *form = new QFormLayout(this);
    form->addRow(LabelSite, ComboInstallerSites);
    form->addRow(LabelUnit, txtUnitNumber);
    auto *buttons = new QDialogButtonBox;
    buttons->addButton(cmdOK, QDialogButtonBox::AcceptRole);
    buttons->addButton(cmdCancel, QDialogButtonBox::RejectRole);
    cmdOK->setDefault(true);
    form->addRow(buttons);
    // OK and Cancel are wired to accept and reject directly rather than through the button box's
    // signals.
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    // One past the highest registered number: a maxUnitNumber of 41 gives "42".
    txtUnitNumber->setText(QString::number(m_registry.maxUnitNumber + 1));
}

bool frmInstaller::loadSites(platform::Dialogs &dialogs)
{
    if (m_registry.sites.isEmpty()) {
        dialogs.messageBox(QStringLiteral("No Sites found"), QStringLiteral("Error"),
                           platform::MsgIcon::None);
        return false;
    }
    // Clearing first keeps a repeated call from listing the sites twice.
    ComboInstallerSites->clear();
    for (const SiteEntry &site : m_registry.sites)
        ComboInstallerSites->addItem(site.name);
    ComboInstallerSites->setCurrentIndex(0);
    return true;
}
