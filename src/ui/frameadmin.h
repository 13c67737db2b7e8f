#pragma once

#include "registry/registry.h"

#include <QGroupBox>

class FormUnit;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
namespace platform {
class Dialogs;
}

// The administration screen: sites and units, beside the operator-card list
// and the manager-card controls. Every change is a registry transaction:
// saved to its registry file at once, or not made at all.
class FrameAdmin : public QGroupBox
{
    Q_OBJECT
public:
    FrameAdmin(Registry &registry, platform::Dialogs &dialogs, QWidget *parent = nullptr);

    QGroupBox *Frame1; // "Sites"
    QLabel *Label12_0;
    QComboBox *cmbSites;
    QLabel *Label12_1;
    QLabel *lblSiteCode;
    QPushButton *cmdAddSite;
    QPushButton *cmdEditSite;
    QPushButton *cmdDeleteSite;
    QPushButton *cmdMakeInstallerCard;

    QGroupBox *Frame3; // "Orvane Units"
    QLabel *Label12_5;
    QComboBox *cmbUnits;
    QLabel *Label12_4;
    QLabel *lblUnitCode;
    QPushButton *cmdaddUnit;
    QPushButton *cmdEditUnit;
    QPushButton *cmdDeleteUnit;

    QGroupBox *FrameOperatorCards;
    QComboBox *cmbNames;
    QLabel *Label3;
    QLabel *LabelOpCardNumber;
    QPushButton *cmdDeleteCard;

    QGroupBox *FramemanagerCards;
    QLabel *Label12_7;
    QComboBox *ComboSites2;
    QCheckBox *chkFullRead;
    QCheckBox *chkAllSites1;
    QLabel *Label12_8;
    QPushButton *cmdManager;

    QPushButton *cmdBack; // member 3 of the main window's back-button group

    FormUnit *formUnit;

    void cmbSites_Click();
    void cmbUnits_Click();
    void ComboSites2_Click();
    void cmdAddSite_Click();
    void cmdEditSite_Click();
    void cmdDeleteSite_Click();
    void cmdaddUnit_Click();
    void cmdEditUnit_Click();
    void cmdDeleteUnit_Click();
    void OKButton_Click();
    void CancelButton_Click();
    void cmbNames_Click();
    void cmdDeleteCard_Click();

    // Shows the selected operator's card number, and announces its option
    // ticks for the operator screen.
    void refreshCard();
    // A name just added to the card table: the list shows and selects it.
    void showNewOperator(const QString &name);
    // The I-Button setting decides how deletions are worded.
    void followIButtonSetting(bool iButtonON) { m_iButtonON = iButtonON; }

    // The tables' lists as the registry holds them; also on every load.
    void showCards(bool overWrite);
    void showSites();
    void showUnits();

Q_SIGNALS:
    // The unit dialog has closed after OK; the operator screen refreshes.
    void unitDialogDone();
    // refreshCard: the option bits of the selected operator.
    void operatorFlagsShown(qint32 flagBits);

private:
    void openUnitDialog(const QString &caption, const QString &name, const QString &number);
    void closeUnitDialog();
    int editedUnitSlot() const;
    bool confirmDeletion(const QString &what);
    // Shows a refusal or failure; true when there was none.
    bool accepted(const platform::Result<> &result);

    Registry &m_registry;
    platform::Dialogs &m_dialogs;
    bool unitEditMode = false;
    // The unit the dialog edits, as it was when the dialog opened: the
    // registry may be reloaded under the open dialog, which moves list
    // positions but not the unit.
    UnitEntry m_editedUnit;
    bool m_iButtonON = false;
    bool m_showsNoOperator = false; // cmbNames shows "None"
};
