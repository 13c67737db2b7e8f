#pragma once

#include <QDialog>

class Registry;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace platform {
class Dialogs;
}

// "Select Site and Starting Unit Number": the site and the first unit
// number an installer card hands out. It opens with the first site chosen
// and the unit number after the highest registered one.
class frmInstaller : public QDialog
{
    Q_OBJECT
public:
    frmInstaller(const Registry &registry, QWidget *parent);

    // False (after saying so) when there is no site to choose.
    bool loadSites(platform::Dialogs &dialogs);

    QLabel *LabelSite;
    QComboBox *ComboInstallerSites;
    QLabel *LabelUnit;
    QLineEdit *txtUnitNumber;
    QPushButton *cmdOK;
    QPushButton *cmdCancel;

private:
    const Registry &m_registry;
};
