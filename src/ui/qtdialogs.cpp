/*
 * Carries out the platform dialog interface with Qt widgets. The program's icon and button choices
 * are translated into QMessageBox values, and the pressed button is translated back. Every dialog
 * is parented to the window set on the object and uses the chosen modality.
 */
#include "qtdialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace platform {

namespace {

// Exclamation maps to Qt's Warning; a value outside the enum yields no icon.
QMessageBox::Icon qtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::None:
        return QMessageBox::NoIcon;
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Exclamation:
        return QMessageBox::Warning;
    case MsgIcon::Critical:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// A value outside the enum falls back to a single Ok button.
QMessageBox::StandardButtons qtButtons(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok:
        return QMessageBox::Ok;
    case MsgButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    }
    return QMessageBox::Ok;
}

// Escape or closing the box returns a button outside the three cases, which becomes No for a YesNo
// box and Cancel otherwise; for example, Cancel on an OkCancel box gives Cancel.
MsgAnswer answerOf(int pressed, MsgButtons buttons)
{
    switch (pressed) {
    case QMessageBox::Ok:
        return MsgAnswer::Ok;
    case QMessageBox::Yes:
        return MsgAnswer::Yes;
    case QMessageBox::No:
        return MsgAnswer::No;
    default:
        return buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Cancel;
    }
}

} // namespace

MsgAnswer QtDialogs::messageBox(const QString &text, const QString &title, MsgIcon icon,
                                MsgButtons buttons)
{
    QMessageBox box(qtIcon(icon), title, text, qtButtons(buttons), m_parent);
    // A YesNo box has no Cancel button, so Escape is tied to No, matching what answerOf gives for
    // that box.
    if (buttons == MsgButtons::YesNo)
        box.setEscapeButton(QMessageBox::No);
    box.setWindowModality(m_modality);
    return answerOf(box.exec(), buttons);
}

std::optional<QString> QtDialogs::inputBox(const QString &prompt, const QString &title,
                                           const QString &defaultText)
{
    QInputDialog dialog(m_parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    dialog.setWindowModality(m_modality);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Cancelling gives nullopt, which keeps it apart from accepting an empty text.
    return accepted ? std::optional<QString>(dialog.textValue()) : std::nullopt;
}

QString QtDialogs::openFileName(const QString &title, const QString &folder, const QString &filter)
{
    // Qt returns an empty string when the user cancels.
    return QFileDialog::getOpenFileName(m_parent, title, folder, filter);
}

QString QtDialogs::saveFileName(const QString &title, const QString &folder, const QString &filter)
{
    // The program asks about overwriting itself, after fixing the extension.
    return QFileDialog::getSaveFileName(m_parent, title, folder, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

void QtDialogs::beep()
{
    QApplication::beep();
}

} // namespace platform
