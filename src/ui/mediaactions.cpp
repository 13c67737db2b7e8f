// The screens' media buttons: the setup screen's card and I-Button
// writes, the administration screen's manager and installer cards, all
// handed to the media writer with what the screens show.

#include "form1.h"

#include "frameadmin.h"
#include "frameoperator.h"
#include "framesetup.h"
#include "frminstaller.h"
#include "media/cardcheck.h"
#include "media/mediawriter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

void Form1::showCardCheck(const CardCheck &check)
{
    // What the check said, the card poll need not say again.
    if (check.status)
        m_cardPoll.noteCardState(check.cardType);
    setCardButtonsEnabled(check.cardButtonsEnabled);
    // A screen not made yet has no panel open.
    if (check.closeOperatorPanel && m_frames.operatorFrame != nullptr)
        m_frames.operatorFrame->closePanelOf(Medium::Card);
    if (check.status)
        setStatus(*check.status);
}

void Form1::connectMediaActions()
{
    mediaWriter = new MediaWriter(m_cardReader, m_oneWireLink, m_registry, m_machine.dialogs,
                                  {m_session, m_cardPoll, m_iButtonPoll}, this);
    connect(mediaWriter, &MediaWriter::statusChanged, this, &Form1::setStatus);
    connect(mediaWriter, &MediaWriter::cardChecked, this, &Form1::showCardCheck);
    connect(mediaWriter, &MediaWriter::progressChanged, this, &Form1::showProgress);
    connect(mediaWriter, &MediaWriter::filterEncoded, this,
            [this](const QString &filter) { framesetup()->txtFilter->setText(filter); });
    connect(mediaWriter, &MediaWriter::setupButtonsEnabled, this,
            [this](bool enabled) { framesetup()->enableSetupButtons(enabled); });
    connect(mediaWriter, &MediaWriter::setupImageRead, this, [this](const MemoryImage &image) {
        showSetupImage(image, setup::ImageSource::SmartCard);
    });
}

// The setup screen's buttons, once it is made.
void Form1::connectSetupFrame()
{
    for (int index : {0, 1})
        connect(m_frames.setup->cmdWrite[index], &QPushButton::clicked, mediaWriter,
                [this, index] { mediaWriter->cmdWrite_Click(index, framesetup()->values()); });
    connect(m_frames.setup->cmdRead, &QPushButton::clicked, mediaWriter,
            &MediaWriter::cmdRead_Click);
    connect(m_frames.setup->cmdBack, &QPushButton::clicked, this, &Form1::cmdBack_Click);
}

// The administration screen's buttons, and its operator list kept in step
// with the operator screen's, once it is made.
void Form1::connectAdminFrame()
{
    connect(m_frames.admin->cmdManager, &QPushButton::clicked, this, &Form1::cmdManager_Click);
    connect(m_frames.admin->cmdMakeInstallerCard, &QPushButton::clicked, this,
            &Form1::cmdMakeInstallerCard_Click);
    connect(m_frames.admin->cmdBack, &QPushButton::clicked, this, &Form1::cmdBack_Click);
    connect(m_frames.admin, &FrameAdmin::operatorFlagsShown, this,
            [this](qint32 flagBits) { frameOperator()->showFlags(flagBits); });
}

void Form1::connectOperatorFrame()
{
    connect(m_frames.operatorFrame->cmdBack, &QPushButton::clicked, this, &Form1::cmdBack_Click);
    connect(m_frames.operatorFrame, &FrameOperator::operatorListed, this,
            [this](const QString &name) { frameAdmin()->showNewOperator(name); });
}

void Form1::cmdManager_Click()
{
    // No selection in the site list counts as the position after the last site.
    const FrameAdmin &admin = *frameAdmin();
    mediaWriter->cmdManager_Click(
            {admin.ComboSites2->currentIndex(),
             admin.ComboSites2->currentText().contains(QStringLiteral("Any Site")),
             admin.chkFullRead->isChecked(), admin.chkAllSites1->isChecked()});
}

void Form1::cmdMakeInstallerCard_Click()
{
    frmInstaller dialog(m_registry, this);
    if (dialog.loadSites(m_machine.dialogs) && dialog.exec() == QDialog::Accepted)
        mediaWriter->writeInstallerCard(framesetup()->values(),
                                        dialog.ComboInstallerSites->currentIndex(),
                                        dialog.txtUnitNumber->text());
}
