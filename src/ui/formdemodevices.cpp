/*
 * Runs the window that drives the simulated card reader and I-Button adapter through a DemoDevices
 * held by reference. The constructor fills the two media lists in the order of DemoDevices' enums,
 * builds three group boxes, connects the controls and shows the current state. Clicks go straight
 * to DemoDevices, and its changed signal calls showDevices, which updates the names, the Remove
 * buttons and the fault box from DemoDevices. The byte count reaches DemoDevices only while the
 * fault box is ticked. placeBeside positions the window next to the main window, and
 * markSimulatedDevices labels the main window itself.
 */
#include "formdemodevices.h"

#include "demo/demodevices.h"
#include "named.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The spin box's starting value, inside its range of 1 to 65536.
constexpr int defaultPullBytes = 300;
// Gap in pixels between the main window's right frame edge and this window.
constexpr int windowGap = 8;
// Long enough for the media's names without making the window wide.
constexpr int comboCharacters = 28;

// Shown in a reader's label while DemoDevices reports no medium there.
QString noMedium()
{
    return QStringLiteral("None");
}

// Wrapping lets long notes break over lines instead of widening the window.
QLabel *wrappedNote(const QString &text)
{
    auto *note = new QLabel(text);
    note->setWordWrap(true);
    return note;
}

// The row of one reader: which medium, and the buttons that move it.
QFormLayout *readerLayout(QGroupBox *frame, const QString &mediumCaption, QComboBox *media,
                          QPushButton *in, QPushButton *out, const QString &nowCaption, QLabel *now)
{
    // Constructing the layout on frame installs it there, so the callers shown ignore the returned
    // pointer.
    auto *form = new QFormLayout(frame);
    // Labels above their fields keep the window narrow beside the main one.
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    auto *mediumLabel = new QLabel(mediumCaption);
    mediumLabel->setBuddy(media);
    form->addRow(mediumLabel, media);
    auto *buttons = new QHBoxLayout;
    // The stretch comes before the buttons, so they sit at the right.
    buttons->addStretch(1);
    buttons->addWidget(in);
    buttons->addWidget(out);
    form->addRow(buttons);
    auto *nowLabel = new QLabel(nowCaption);
    nowLabel->setBuddy(now);
    form->addRow(nowLabel, now);
    return form;
}

} // namespace

FormDemoDevices::FormDemoDevices(DemoDevices &devices, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , frameCardReader(named(new QGroupBox(QStringLiteral("Card reader")), "frameCardReader"))
    , cmbCards(named(new QComboBox, "cmbCards"))
    , cmdInsertCard(named(new QPushButton(QStringLiteral("Insert")), "cmdInsertCard"))
    , cmdRemoveCard(named(new QPushButton(QStringLiteral("Remove")), "cmdRemoveCard"))
    , lblCardInReader(valueLabel("lblCardInReader", QStringLiteral("Card in the reader")))
    , frameIButtonReader(
              named(new QGroupBox(QStringLiteral("I-Button reader")), "frameIButtonReader"))
    , cmbIButtons(named(new QComboBox, "cmbIButtons"))
    , cmdTouchIButton(named(new QPushButton(QStringLiteral("Touch")), "cmdTouchIButton"))
    , cmdRemoveIButton(named(new QPushButton(QStringLiteral("Remove")), "cmdRemoveIButton"))
    , lblIButtonOnReader(valueLabel("lblIButtonOnReader", QStringLiteral("I-Button on the reader")))
    , frameFaults(named(new QGroupBox(QStringLiteral("Faults")), "frameFaults"))
    , chkPullPartWay(named(new QCheckBox(QStringLiteral("&Pull the next medium out part-way")),
                           "chkPullPartWay"))
    , txtPullAfterBytes(named(new QSpinBox, "txtPullAfterBytes"))
    , m_devices(devices)
{
    setObjectName(QStringLiteral("FormDemoDevices"));
    // The program ends when its main window closes, this one open or not.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Demo devices"));
    cmdInsertCard->setAccessibleName(QStringLiteral("Insert card"));
    cmdRemoveCard->setAccessibleName(QStringLiteral("Remove card"));
    cmdTouchIButton->setAccessibleName(QStringLiteral("Touch I-Button"));
    cmdRemoveIButton->setAccessibleName(QStringLiteral("Remove I-Button"));
    // Both lists are sized for comboCharacters characters rather than their longest item, so a
    // long name cannot widen the window.
    for (QComboBox *media : {cmbCards, cmbIButtons}) {
        media->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        media->setMinimumContentsLength(comboCharacters);
    }
    // Items go in enum order from 0, so an item's index can be cast back to its Card; the I-Button
    // list works the same way with IButtonMedium.
    for (int card = 0; card < DemoDevices::cardCount; ++card)
        cmbCards->addItem(DemoDevices::cardName(DemoDevices::Card(card)));
    for (int medium = 0; medium < DemoDevices::iButtonCount; ++medium)
        cmbIButtons->addItem(DemoDevices::iButtonName(DemoDevices::IButtonMedium(medium)));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(wrappedNote(QStringLiteral(
            "The program is running in demo mode. Its card reader and I-Button adapter are "
            "simulated: put the demo's cards and I-Buttons in and take them out here.")));
    layout->addWidget(buildCardReader());
    layout->addWidget(buildIButtonReader());
    layout->addWidget(buildFaults());
    layout->addStretch(1);
    // The controls are connected before the first showDevices, so the window follows every change
    // DemoDevices reports from then on.
    connectControls();
    showDevices();
}

QGroupBox *FormDemoDevices::buildCardReader()
{
    readerLayout(frameCardReader, QStringLiteral("&Card:"), cmbCards, cmdInsertCard, cmdRemoveCard,
                 QStringLiteral("In the reader:"), lblCardInReader);
    return frameCardReader;
}

QGroupBox *FormDemoDevices::buildIButtonReader()
{
    readerLayout(frameIButtonReader, QStringLiteral("&I-Button:"), cmbIButtons, cmdTouchIButton,
                 cmdRemoveIButton, QStringLiteral("On the reader:"), lblIButtonOnReader);
    return frameIButtonReader;
}

QGroupBox *FormDemoDevices::buildFaults()
{
    // The range must come first: a QSpinBox allows 0 to 99 by default, and 300 set before it would
    // be clamped to 99.
    txtPullAfterBytes->setRange(1, 65536);
    txtPullAfterBytes->setValue(defaultPullBytes);
    txtPullAfterBytes->setSuffix(QStringLiteral(" bytes"));
    auto *form = new QFormLayout(frameFaults);
    form->addRow(chkPullPartWay);
    auto *afterLabel = new QLabel(QStringLiteral("&After:"));
    afterLabel->setBuddy(txtPullAfterBytes);
    form->addRow(afterLabel, txtPullAfterBytes);
    form->addRow(wrappedNote(QStringLiteral(
            "The next card or I-Button to move more bytes than this leaves its reader in the "
            "middle of the transfer, and the program shows what it does then.")));
    return frameFaults;
}

void FormDemoDevices::connectControls()
{
    // The list's index is read at click time and cast back to a Card, which relies on the item
    // order set in the constructor.
    connect(cmdInsertCard, &QPushButton::clicked, this,
            [this] { m_devices.insertCard(DemoDevices::Card(cmbCards->currentIndex())); });
    // The Remove buttons call DemoDevices directly; clicked's checked argument is dropped.
    connect(cmdRemoveCard, &QPushButton::clicked, &m_devices, &DemoDevices::removeCard);
    connect(cmdTouchIButton, &QPushButton::clicked, this, [this] {
        m_devices.touchIButton(DemoDevices::IButtonMedium(cmbIButtons->currentIndex()));
    });
    connect(cmdRemoveIButton, &QPushButton::clicked, &m_devices, &DemoDevices::removeIButton);
    connect(chkPullPartWay, &QCheckBox::toggled, this, &FormDemoDevices::chkPullPartWay_Click);
    // A new count re-arms a ticked fault at once; while the box is clear, the count only waits in
    // the spin box until it is ticked.
    connect(txtPullAfterBytes, &QSpinBox::valueChanged, this, [this] {
        if (chkPullPartWay->isChecked())
            m_devices.pullPartWay(txtPullAfterBytes->value());
    });
    // Every change DemoDevices reports, including those caused by the clicks above, redraws the
    // window.
    connect(&m_devices, &DemoDevices::changed, this, &FormDemoDevices::showDevices);
}

// Ticking arms the pull with the current count, and clearing calls keepMediaIn.
void FormDemoDevices::chkPullPartWay_Click(bool checked)
{
    if (checked)
        m_devices.pullPartWay(txtPullAfterBytes->value());
    else
        m_devices.keepMediaIn();
}

void FormDemoDevices::showDevices()
{
    const std::optional<DemoDevices::Card> card = m_devices.cardInReader();
    lblCardInReader->setText(card ? DemoDevices::cardName(*card) : noMedium());
    // A Remove button is enabled only while its reader holds a medium.
    cmdRemoveCard->setEnabled(card.has_value());
    const std::optional<DemoDevices::IButtonMedium> iButton = m_devices.iButtonOnReader();
    lblIButtonOnReader->setText(iButton ? DemoDevices::iButtonName(*iButton) : noMedium());
    cmdRemoveIButton->setEnabled(iButton.has_value());
    // Once a medium has been pulled the fault is spent: the box follows.
    const QSignalBlocker quiet(chkPullPartWay);
    chkPullPartWay->setChecked(m_devices.pullAfterBytes().has_value());
}

void FormDemoDevices::placeBeside(QWidget &mainWindow)
{
    // adjustSize first, so the frame width reflects the laid-out contents.
    adjustSize();
    const int width = frameGeometry().width();
    const QScreen *screen = mainWindow.screen();
    // Without a screen, room is an empty rectangle; both places that use it check screen first.
    const QRect room = screen ? screen->availableGeometry() : QRect();
    // On a small screen the main window gives up what it can spare.
    const int spare = mainWindow.frameGeometry().right() + windowGap + width - room.right();
    if (screen && spare > 0) {
        const int narrower
                = std::max(mainWindow.width() - spare, mainWindow.minimumSizeHint().width());
        mainWindow.resize(narrower, mainWindow.height());
    }
    // Read after the resize, so the window follows the narrowed main window's edge.
    QPoint at(mainWindow.frameGeometry().right() + windowGap, mainWindow.frameGeometry().top());
    if (screen)
        at.setX(std::min(at.x(), room.right() - width));
    move(at);
}

void markSimulatedDevices(QMainWindow &mainWindow)
{
    // Each call appends the suffix again and adds another label.
    mainWindow.setWindowTitle(mainWindow.windowTitle()
                              + QStringLiteral(" (demo: simulated devices)"));
    auto *note = named(new QLabel(QStringLiteral("Demo mode: the card reader and the I-Button "
                                                 "adapter are simulated")),
                       "lblDemoNote");
    // A permanent widget sits at the right of the status bar and is not hidden by temporary
    // messages.
    mainWindow.statusBar()->addPermanentWidget(note);
}
