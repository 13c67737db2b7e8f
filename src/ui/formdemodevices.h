#pragma once

#include <QWidget>

class DemoDevices;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMainWindow;
class QPushButton;
class QSpinBox;

// The demo devices window, beside the main window in demo mode: the person
// puts simulated cards in the card reader and I-Buttons on the adapter,
// takes them out again, and can have the next medium pulled out part-way
// through a transfer. The media and readers are the DemoDevices'; the
// window shows what is in and forwards the clicks.
class FormDemoDevices : public QWidget
{
    Q_OBJECT
public:
    explicit FormDemoDevices(DemoDevices &devices, QWidget *parent = nullptr);

    // Places the window right of the main window, on the same screen,
    // narrowing the main window where the screen is too small for both.
    void placeBeside(QWidget &mainWindow);

    QGroupBox *frameCardReader;
    QComboBox *cmbCards;
    QPushButton *cmdInsertCard;
    QPushButton *cmdRemoveCard;
    QLabel *lblCardInReader;
    QGroupBox *frameIButtonReader;
    QComboBox *cmbIButtons;
    QPushButton *cmdTouchIButton;
    QPushButton *cmdRemoveIButton;
    QLabel *lblIButtonOnReader;
    QGroupBox *frameFaults;
    QCheckBox *chkPullPartWay;
    QSpinBox *txtPullAfterBytes;

private:
    QGroupBox *buildCardReader();
    QGroupBox *buildIButtonReader();
    QGroupBox *buildFaults();
    void connectControls();
    void chkPullPartWay_Click(bool checked);
    void showDevices();

    DemoDevices &m_devices;
};

// Tells in the main window's title and status bar that its devices are
// simulated; the status line's own texts stay as they are.
void markSimulatedDevices(QMainWindow &mainWindow);
