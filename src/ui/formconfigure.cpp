/*
 * Builds the configuration dialog over a Settings and an IniProfile that it holds by reference and
 * does not own. The constructor lays out the port list and the two reader boxes, wires Save and
 * Cancel, and ends by calling Form_Load. Form_Load reads the profile into the settings and the
 * controls, then writes the settings straight back. Save copies the controls into the settings,
 * writes them, emits saved and closes with accept. Cancel only rejects, so the profile keeps what
 * Form_Load wrote.
 */
#include "formconfigure.h"

#include "named.h"
#include "platform/iniprofile.h"
#include "settings/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Ports are numbered from 1, so the list runs COM1 to COM20 and item i stands for port i + 1.
constexpr int portCount = 20;

} // namespace

FormConfigure::FormConfigure(Settings &settings, IniProfile &profile, QWidget *parent)
    : QDialog(parent)
    , comboPort(named(new QComboBox, "comboPort"))
    , CheckButton(named(new QCheckBox(QStringLiteral("I-Button ON")), "CheckButton"))
    , CheckCard(named(new QCheckBox(QStringLiteral("Smart Card ON")), "CheckCard"))
    , CommandSave(named(new QPushButton(QStringLiteral("Save Settings")), "CommandSave"))
    , CommandCancel(named(new QPushButton(QStringLiteral("Cancel")), "CommandCancel"))
    , m_settings(settings)
    , m_profile(profile)
    , lblSerialPort(named(new QLabel(QStringLiteral("Serial Port")), "lblSerialPort"))
{
    setObjectName(QStringLiteral("FormConfigure"));
    setWindowTitle(QStringLiteral("Configuration"));
    lblSerialPort->setBuddy(comboPort);

    auto *form = new QFormLayout;
    form->addRow(lblSerialPort, comboPort);
    form->addRow(CheckButton);
    form->addRow(CheckCard);

    auto *buttons = new QDialogButtonBox;
    buttons->addButton(CommandSave, QDialogButtonBox::AcceptRole);
    buttons->addButton(CommandCancel, QDialogButtonBox::RejectRole);
    CommandSave->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(CommandSave, &QPushButton::clicked, this, &FormConfigure::CommandSave_Click);
    connect(CommandCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Form_Load comes last because it fills comboPort and ticks the boxes, which must already
    // exist.
    Form_Load();
}

void FormConfigure::Form_Load()
{
    // Clearing first keeps a second load from listing each port twice.
    comboPort->clear();
    for (int port = 1; port <= portCount; ++port)
        comboPort->addItem(QStringLiteral("COM%1").arg(port));
    loadSettings(m_settings, m_profile);
    CheckCard->setChecked(m_settings.CardON);
    CheckButton->setChecked(m_settings.IButtonON);
    // A stored port outside 1..20, such as 0 or 25, becomes 1; port 3 then selects item 2, "COM3".
    if (m_settings.COMport < 1 || m_settings.COMport > portCount)
        m_settings.COMport = 1;
    comboPort->setCurrentIndex(m_settings.COMport - 1);
    // Writing back at once stores the corrected port even if the dialog is then cancelled.
    saveSettings(m_settings, m_profile);
}

void FormConfigure::CommandSave_Click()
{
    m_settings.CardON = CheckCard->isChecked();
    m_settings.IButtonON = CheckButton->isChecked();
    // The index runs 0..19, so adding one gives back the port number, 1..20.
    m_settings.COMport = comboPort->currentIndex() + 1;
    saveSettings(m_settings, m_profile);
    // Listeners hear saved before the dialog closes.
    Q_EMIT saved();
    accept();
}
