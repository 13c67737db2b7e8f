/*
 * Lays out a dialog with a name field, a number field and OK and Cancel buttons. Nothing is
 * connected here: the button box is given roles, but none of its signals reach the dialog, so the
 * buttons do only what the owner connects to them, as FrameAdmin does below.
 */
#include "formunit.h"

#include "named.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

FormUnit::FormUnit(QWidget *parent)
    : QDialog(parent)
    , lblTitle(named(new QLabel(QStringLiteral("Name")), "lblTitle"))
    , txtName(named(new QLineEdit, "txtName"))
    , Label1(named(new QLabel(QStringLiteral("Number")), "Label1"))
    , txtNumber(named(new QLineEdit, "txtNumber"))
    , OKButton(named(new QPushButton(QStringLiteral("OK")), "OKButton"))
    , CancelButton(named(new QPushButton(QStringLiteral("Cancel")), "CancelButton"))
{
    setObjectName(QStringLiteral("FormUnit"));
    // Window-modal blocks only the parent's window, and it does so even when the dialog is opened
    // with show().
    setWindowModality(Qt::WindowModal); // the main window waits while it is open
    lblTitle->setBuddy(txtName);
    Label1->setBuddy(txtNumber);

    auto *form = new QFormLayout(this);
    form->addRow(lblTitle, txtName);
    form->addRow(Label1, txtNumber);
    auto *buttons = new QDialogButtonBox;
    buttons->addButton(OKButton, QDialogButtonBox::AcceptRole);
    buttons->addButton(CancelButton, QDialogButtonBox::RejectRole);
    OKButton->setDefault(true);
    form->addRow(buttons);
    // A minimum width keeps room for typical names in the narrow form.
    txtName->setMinimumWidth(240);
}
