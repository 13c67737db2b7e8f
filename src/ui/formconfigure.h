#pragma once

#include <QDialog>

class IniProfile;
struct Settings;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// The configuration dialog: the I-Button adapter's serial port and which
// readers are in use. It starts from the settings file and writes it back at
// once; changes of port and readers take full effect at the next start.
class FormConfigure : public QDialog
{
    Q_OBJECT
public:
    FormConfigure(Settings &settings, IniProfile &profile, QWidget *parent);

    QComboBox *comboPort;
    QCheckBox *CheckButton;
    QCheckBox *CheckCard;
    QPushButton *CommandSave;
    QPushButton *CommandCancel;

Q_SIGNALS:
    // The settings were saved; the main window updates what depends on them.
    void saved();

private:
    void Form_Load();
    void CommandSave_Click();

    Settings &m_settings;
    IniProfile &m_profile;
    QLabel *lblSerialPort;
};
