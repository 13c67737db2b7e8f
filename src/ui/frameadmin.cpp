/*
 * Runs the site administration panel as a group box with four frames: sites, units, operator cards
 * and manager cards. The data belongs to a Registry held by reference: its loaded signals refill
 * the lists through showSites, showUnits and showCards, and every button calls a Registry method
 * whose Result goes through accepted, which reports it through the platform dialogs. Adding or
 * editing a unit opens the owned FormUnit with show(); its OK and Cancel are handled here, and
 * unitEditMode and m_editedUnit carry the mode and the unit between the opening click and OK. The
 * operator picked in the list has its serial shown and its flag bits sent out through
 * operatorFlagsShown.
 */
#include "frameadmin.h"

#include "formunit.h"
#include "listview.h"
#include "named.h"
#include "platform/dialogs.h"
#include "platform/numbers.h"
#include "registry/registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

namespace {

// The stretch after the buttons keeps each row left-aligned.
QHBoxLayout *buttonRow(std::initializer_list<QPushButton *> buttons)
{
    auto *row = new QHBoxLayout;
    for (QPushButton *button : buttons)
        row->addWidget(button);
    row->addStretch(1);
    return row;
}

} // namespace

FrameAdmin::FrameAdmin(Registry &registry, platform::Dialogs &dialogs, QWidget *parent)
    : QGroupBox(QStringLiteral("Site Admin"), parent)
    , Frame1(named(new QGroupBox(QStringLiteral("Sites")), "Frame1"))
    , Label12_0(named(new QLabel(QStringLiteral("Site")), "Label12", 0))
    , cmbSites(named(new QComboBox, "cmbSites"))
    , Label12_1(named(new QLabel(QStringLiteral("Site Code")), "Label12", 1))
    , lblSiteCode(valueLabel("lblSiteCode", QStringLiteral("Site code")))
    , cmdAddSite(named(new QPushButton(QStringLiteral("Add New Site")), "cmdAddSite"))
    , cmdEditSite(named(new QPushButton(QStringLiteral("Edit Site")), "cmdEditSite"))
    , cmdDeleteSite(named(new QPushButton(QStringLiteral("Delete Site")), "cmdDeleteSite"))
    , cmdMakeInstallerCard(
              named(new QPushButton(QStringLiteral("Make Installer Card")), "cmdMakeInstallerCard"))
    , Frame3(named(new QGroupBox(QStringLiteral("Orvane Units")), "Frame3"))
    , Label12_5(named(new QLabel(QStringLiteral("Unit")), "Label12", 5))
    , cmbUnits(named(new QComboBox, "cmbUnits"))
    , Label12_4(named(new QLabel(QStringLiteral("Unit Number")), "Label12", 4))
    , lblUnitCode(valueLabel("lblUnitCode", QStringLiteral("Unit number")))
    , cmdaddUnit(named(new QPushButton(QStringLiteral("Add New Unit")), "cmdaddUnit"))
    , cmdEditUnit(named(new QPushButton(QStringLiteral("Edit Unit")), "cmdEditUnit"))
    , cmdDeleteUnit(named(new QPushButton(QStringLiteral("Delete Unit")), "cmdDeleteUnit"))
    , FrameOperatorCards(
              named(new QGroupBox(QStringLiteral("Operator Cards")), "FrameOperatorCards"))
    , cmbNames(named(new QComboBox, "cmbNames"))
    , Label3(named(new QLabel(QStringLiteral("Serial Number")), "Label3"))
    , LabelOpCardNumber(valueLabel("LabelOpCardNumber", QStringLiteral("Serial number")))
    , cmdDeleteCard(
              named(new QPushButton(QStringLiteral("Delete Operator Smart Card")), "cmdDeleteCard"))
    , FramemanagerCards(named(new QGroupBox(QStringLiteral("Manager Cards")), "FramemanagerCards"))
    , Label12_7(named(new QLabel(QStringLiteral("Site")), "Label12", 7))
    , ComboSites2(named(new QComboBox, "ComboSites2"))
    , chkFullRead(named(new QCheckBox(QStringLiteral("Read FULL data")), "chkFullRead"))
    , chkAllSites1(named(new QCheckBox(QStringLiteral("ANY Site")), "chkAllSites1"))
    , Label12_8(named(new QLabel(QStringLiteral("Card")), "Label12", 8))
    , cmdManager(named(new QPushButton(QStringLiteral("Create/Clear Manager Card")), "cmdManager"))
    , cmdBack(named(new QPushButton(QStringLiteral("Back to main Options")), "cmdBack", 3))
    , formUnit(new FormUnit(this))
    , m_registry(registry)
    , m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("FrameAdmin"));

    Label12_0->setBuddy(cmbSites);
    auto *sites = new QFormLayout(Frame1);
    sites->addRow(Label12_0, cmbSites);
    sites->addRow(Label12_1, lblSiteCode);
    sites->addRow(buttonRow({cmdAddSite, cmdEditSite, cmdDeleteSite}));
    sites->addRow(buttonRow({cmdMakeInstallerCard}));

    Label12_5->setBuddy(cmbUnits);
    auto *units = new QFormLayout(Frame3);
    units->addRow(Label12_5, cmbUnits);
    units->addRow(Label12_4, lblUnitCode);
    units->addRow(buttonRow({cmdaddUnit, cmdEditUnit, cmdDeleteUnit}));

    cmbNames->setAccessibleName(QStringLiteral("Operator"));
    auto *operators = new QFormLayout(FrameOperatorCards);
    operators->addRow(cmbNames);
    operators->addRow(Label3, LabelOpCardNumber);
    operators->addRow(buttonRow({cmdDeleteCard}));

    Label12_7->setBuddy(ComboSites2);
    auto *managers = new QFormLayout(FramemanagerCards);
    managers->addRow(Label12_7, ComboSites2);
    managers->addRow(chkFullRead);
    managers->addRow(chkAllSites1);
    managers->addRow(Label12_8, cmdManager);
    Label12_8->setBuddy(cmdManager);

    // A common minimum width lines the four lists up across the frames.
    for (QComboBox *list : {cmbSites, cmbUnits, cmbNames, ComboSites2})
        list->setMinimumWidth(220);

    auto *grid = new QGridLayout;
    grid->addWidget(Frame1, 0, 0);
    grid->addWidget(Frame3, 0, 1);
    grid->addWidget(FrameOperatorCards, 1, 0);
    grid->addWidget(FramemanagerCards, 1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addWidget(cmdBack, 0, Qt::AlignRight);

    // activated fires only on the person's choice, not when showList refills a list or sets its
    // index, so a refill never runs these handlers.
    connect(cmbSites, &QComboBox::activated, this, &FrameAdmin::cmbSites_Click);
    connect(cmbUnits, &QComboBox::activated, this, &FrameAdmin::cmbUnits_Click);
    connect(ComboSites2, &QComboBox::activated, this, &FrameAdmin::ComboSites2_Click);
    connect(cmdAddSite, &QPushButton::clicked, this, &FrameAdmin::cmdAddSite_Click);
    connect(cmdEditSite, &QPushButton::clicked, this, &FrameAdmin::cmdEditSite_Click);
    connect(cmdDeleteSite, &QPushButton::clicked, this, &FrameAdmin::cmdDeleteSite_Click);
    connect(cmdaddUnit, &QPushButton::clicked, this, &FrameAdmin::cmdaddUnit_Click);
    connect(cmdEditUnit, &QPushButton::clicked, this, &FrameAdmin::cmdEditUnit_Click);
    connect(cmdDeleteUnit, &QPushButton::clicked, this, &FrameAdmin::cmdDeleteUnit_Click);
    // The unit dialog's buttons are wired here because FormUnit itself connects nothing.
    connect(formUnit->OKButton, &QPushButton::clicked, this, &FrameAdmin::OKButton_Click);
    connect(formUnit->CancelButton, &QPushButton::clicked, this, &FrameAdmin::CancelButton_Click);

    connect(cmbNames, &QComboBox::activated, this, &FrameAdmin::cmbNames_Click);
    connect(cmdDeleteCard, &QPushButton::clicked, this, &FrameAdmin::cmdDeleteCard_Click);
    // A unit dialog closed through closeUnitDialog also reshows the picked operator's serial and
    // flags.
    connect(this, &FrameAdmin::unitDialogDone, this, &FrameAdmin::refreshCard);

    // Each load in the Registry refills only the matching list.
    connect(&m_registry, &Registry::cardsLoaded, this, &FrameAdmin::showCards);
    connect(&m_registry, &Registry::sitesLoaded, this, &FrameAdmin::showSites);
    connect(&m_registry, &Registry::unitsLoaded, this, &FrameAdmin::showUnits);
}

void FrameAdmin::showCards(bool overWrite)
{
    // overWrite is passed to operatorNameList, and it also decides whether the serial label is
    // reset to the first card.
    const ListState names = operatorNameList(m_registry, overWrite);
    showList(cmbNames, names);
    // Noted so that showNewOperator clears the list before adding the first real name.
    m_showsNoOperator = m_registry.cards.isEmpty();
    if (m_registry.cards.isEmpty())
        LabelOpCardNumber->clear();
    else if (overWrite)
        LabelOpCardNumber->setText(QString::number(m_registry.cards.first().number));
}

void FrameAdmin::showSites()
{
    const ListState sites = adminSiteList(m_registry);
    showList(cmbSites, sites);
    showList(ComboSites2,
             siteListWithExtra(m_registry, QStringLiteral("Any Site"), m_registry.managerSitePos));
    // The code shown is the selected site's.
    lblSiteCode->setText(m_registry.sites.isEmpty()
                                 ? QString()
                                 : QString::number(m_registry.siteNumberAt(sites.selected)));
}

void FrameAdmin::showUnits()
{
    showList(cmbUnits, unitList(m_registry));
    // The number shown is the first unit's, whichever unit showList selects.
    lblUnitCode->setText(m_registry.units.isEmpty()
                                 ? QString()
                                 : QString::number(m_registry.units.first().number));
}

void FrameAdmin::cmbSites_Click()
{
    const int position = cmbSites->currentIndex();
    lblSiteCode->setText(QString::number(m_registry.siteNumberAt(position)));
    // The choice is kept in the Registry as adminSitePos.
    m_registry.adminSitePos = position;
}

void FrameAdmin::cmbUnits_Click()
{
    const int position = cmbUnits->currentIndex();
    // The bounds check covers an empty list or a list that is out of step with the Registry.
    if (position >= 0 && position < m_registry.unitCount())
        lblUnitCode->setText(QString::number(m_registry.units[position].number));
}

void FrameAdmin::ComboSites2_Click()
{
    // The raw index is stored, counting the "Any Site" entry, and it is the same index later
    // passed back to siteListWithExtra.
    m_registry.managerSitePos = ComboSites2->currentIndex();
}

bool FrameAdmin::accepted(const platform::Result<> &result)
{
    // Callers treat true as success and stop on false; any message is left to platform::show.
    return platform::show(m_dialogs, result);
}

bool FrameAdmin::confirmDeletion(const QString &what)
{
    // Only Yes confirms; No or closing the box returns false.
    return m_dialogs.messageBox(what, QStringLiteral("Please Confirm"), MsgIcon::Question,
                                MsgButtons::YesNo)
           == MsgAnswer::Yes;
}

void FrameAdmin::cmdAddSite_Click()
{
    // Room is checked before the name is asked for, so a full list is refused before anything is
    // typed.
    if (!accepted(m_registry.siteRoom()))
        return;
    // A cancelled input box gives nullopt, which becomes an empty name; an empty entry is ignored
    // in the same way.
    const QString name
            = m_dialogs.inputBox(QStringLiteral("Site Name"), QStringLiteral("New Site"), {})
                      .value_or(QString());
    if (!name.isEmpty())
        accepted(m_registry.addSite(name));
}

void FrameAdmin::cmdEditSite_Click()
{
    const int position = cmbSites->currentIndex();
    if (position < 0 || position >= m_registry.siteCount())
        return;
    // The prompt starts from the current name; cancelling or clearing it leaves the site
    // unchanged.
    const QString name = m_dialogs
                                 .inputBox(QStringLiteral("Site Name"), QStringLiteral("New Site"),
                                           m_registry.sites[position].name)
                                 .value_or(QString());
    if (!name.isEmpty())
        accepted(m_registry.renameSite(position, name));
}

void FrameAdmin::cmdDeleteSite_Click()
{
    const int position = cmbSites->currentIndex();
    if (position < 0 || position >= m_registry.siteCount())
        return;
    if (confirmDeletion(QStringLiteral("Delete Site : ") + m_registry.sites[position].name))
        accepted(m_registry.deleteSite(position));
}

void FrameAdmin::openUnitDialog(const QString &caption, const QString &name, const QString &number)
{
    formUnit->setWindowTitle(caption);
    formUnit->txtName->setText(name);
    formUnit->txtNumber->setText(number);
    // show() returns at once, so the outcome arrives later in OKButton_Click or
    // CancelButton_Click.
    formUnit->show();
    formUnit->txtName->setFocus();
}

void FrameAdmin::cmdaddUnit_Click()
{
    // m_editedUnit may still hold an older unit, but in add mode OK never searches for it.
    unitEditMode = false;
    openUnitDialog(QStringLiteral("Add New Unit"), {}, {});
}

void FrameAdmin::cmdEditUnit_Click()
{
    const int position = cmbUnits->currentIndex();
    if (position < 0 || position >= m_registry.unitCount())
        return;
    unitEditMode = true;
    // A copy is kept so that OK can find the unit again by value even if the list is reloaded
    // while the dialog is open.
    m_editedUnit = m_registry.units[position];
    // The fields start from what the frame shows, the list text and the unit number label.
    openUnitDialog(QStringLiteral("Edit Unit"), cmbUnits->currentText(), lblUnitCode->text());
}

int FrameAdmin::editedUnitSlot() const
{
    // Linear search by equality: the first equal entry wins, and -1 means none matched.
    for (int slot = 0; slot < m_registry.unitCount(); ++slot) {
        if (m_registry.units[slot] == m_editedUnit)
            return slot;
    }
    return -1;
}

void FrameAdmin::OKButton_Click()
{
    // The room check applies only to adding; when it fails, the dialog closes after the message.
    if (!unitEditMode && !accepted(m_registry.unitRoom())) {
        closeUnitDialog();
        return;
    }
    const QString name = formUnit->txtName->text();
    const std::optional<qint32> number = numbers::readInt32(formUnit->txtNumber->text());
    // An empty name closes the dialog without saving, but unlike Cancel it still emits
    // unitDialogDone.
    if (name.isEmpty()) {
        closeUnitDialog();
        return;
    }
    // Example: "99999999999" does not fit a qint32, so readInt32 gives nullopt and the dialog
    // stays open for a fix.
    if (!number) {
        refuseTooLargeUnitNumber(m_dialogs);
        return;
    }
    if (!accepted(Registry::storableName(name)))
        return;
    const int editedSlot = unitEditMode ? editedUnitSlot() : -1;
    // The edited unit is looked up again here because it may have changed or gone since the dialog
    // opened.
    if (unitEditMode && editedSlot < 0) {
        // The unit left the list file while the dialog was open.
        closeUnitDialog();
        return;
    }
    const UnitEntry unit {name, *number};
    // The check is given the edited slot, or -1 when adding; if it fails, the dialog stays open.
    if (!accepted(m_registry.checkUnit(unit, editedSlot)))
        return;
    // Checked above: what fails now is the save, reported as the dialog closes.
    accepted(unitEditMode ? m_registry.changeUnit(editedSlot, unit) : m_registry.addUnit(unit));
    closeUnitDialog();
}

// Unlike CancelButton_Click, this also emits unitDialogDone.
void FrameAdmin::closeUnitDialog()
{
    formUnit->hide();
    Q_EMIT unitDialogDone();
}

void FrameAdmin::CancelButton_Click()
{
    formUnit->hide();
}

void FrameAdmin::cmdDeleteUnit_Click()
{
    const int position = cmbUnits->currentIndex();
    if (position < 0 || position >= m_registry.unitCount())
        return;
    if (confirmDeletion(QStringLiteral("Delete Unit : ") + m_registry.units[position].name))
        accepted(m_registry.deleteUnit(position));
}

void FrameAdmin::cmbNames_Click()
{
    refreshCard();
}

void FrameAdmin::refreshCard()
{
    const int position = cmbNames->currentIndex();
    // Out of range covers -1 and a list that does not match the cards, such as one showing only
    // "None".
    if (position < 0 || position >= m_registry.cardCount()) {
        LabelOpCardNumber->clear();
        return;
    }
    const CardEntry &entry = m_registry.cards[position];
    LabelOpCardNumber->setText(QString::number(entry.number));
    // The flag bits go out to whatever shows them.
    Q_EMIT operatorFlagsShown(entry.flagBits);
}

void FrameAdmin::showNewOperator(const QString &name)
{
    // std::exchange returns the old flag and clears it, so only the first name added after an
    // empty list removes the placeholder.
    if (std::exchange(m_showsNoOperator, false))
        cmbNames->clear(); // "None"
    cmbNames->addItem(name);
    // The new name becomes the selection.
    cmbNames->setCurrentIndex(cmbNames->count() - 1);
}

void FrameAdmin::cmdDeleteCard_Click()
{
    const int position = cmbNames->currentIndex();
    // A warning replaces the confirmation when there is nothing valid to delete.
    if (m_registry.cards.isEmpty() || position < 0 || position >= m_registry.cardCount()) {
        m_dialogs.messageBox(QStringLiteral("No Card to Delete"), QStringLiteral("Warning"),
                             MsgIcon::Exclamation);
        return;
    }
    // Only the question's wording depends on m_iButtonON; both cases call deleteOperator.
    const QString question = m_iButtonON ? QStringLiteral("Delete Operator I-Button : ")
                                         : QStringLiteral("Delete Card : ");
    if (confirmDeletion(question + m_registry.cards[position].name))
        accepted(m_registry.deleteOperator(position));
}
