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
    if (check.closeOperatorPanel)
        frameOperator->closePanelOf(Medium::Card);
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
    connect(mediaWriter, &MediaWriter::filterEncoded, framesetup->txtFilter, &QLineEdit::setText);
    connect(mediaWriter, &MediaWriter::setupButtonsEnabled, framesetup,
            &Framesetup::enableSetupButtons);
    connect(mediaWriter, &MediaWriter::setupImageRead, this, [this](const MemoryImage &image) {
        showSetupImage(image, setup::ImageSource::SmartCard);
    });
    for (int index : {0, 1})
        connect(framesetup->cmdWrite[index], &QPushButton::clicked, mediaWriter,
                [this, index] { mediaWriter->cmdWrite_Click(index, framesetup->values()); });
    connect(framesetup->cmdRead, &QPushButton::clicked, mediaWriter, &MediaWriter::cmdRead_Click);
    connect(frameAdmin->cmdManager, &QPushButton::clicked, this, &Form1::cmdManager_Click);
    connect(frameAdmin->cmdMakeInstallerCard, &QPushButton::clicked, this,
            &Form1::cmdMakeInstallerCard_Click);
}

void Form1::cmdManager_Click()
{
    // No selection in the site list counts as the position after the last site.
    mediaWriter->cmdManager_Click(
            {frameAdmin->ComboSites2->currentIndex(),
             frameAdmin->ComboSites2->currentText().contains(QStringLiteral("Any Site")),
             frameAdmin->chkFullRead->isChecked(), frameAdmin->chkAllSites1->isChecked()});
}

void Form1::cmdMakeInstallerCard_Click()
{
    frmInstaller dialog(m_registry, this);
    if (dialog.loadSites(m_machine.dialogs) && dialog.exec() == QDialog::Accepted)
        mediaWriter->writeInstallerCard(framesetup->values(),
                                        dialog.ComboInstallerSites->currentIndex(),
                                        dialog.txtUnitNumber->text());
}
