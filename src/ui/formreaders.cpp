/*
 * Runs a dialog that shows text produced by a compose function it stores, and lets the person
 * refresh it or copy it. The constructor lays out the label, the read-only text and the three
 * buttons, connects them and fills the text once. Refresh and the public showReaders both call
 * compose again and replace the whole text. Copy puts the text currently shown on the clipboard,
 * not a freshly composed one.
 */
#include "formreaders.h"

#include "named.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

FormReaders::FormReaders(std::function<QString()> compose, QWidget *parent)
    : QDialog(parent)
    , lblReaders(named(new QLabel(QStringLiteral("&Readers seen by the program:")), "lblReaders"))
    , txtReaders(named(new QPlainTextEdit, "txtReaders"))
    , cmdRefresh(named(new QPushButton(QStringLiteral("Refresh")), "cmdRefresh"))
    , cmdCopy(named(new QPushButton(QStringLiteral("Copy")), "cmdCopy"))
    , cmdClose(named(new QPushButton(QStringLiteral("Close")), "cmdClose"))
    , m_compose(std::move(compose))
{
    setObjectName(QStringLiteral("FormReaders"));
    setWindowTitle(QStringLiteral("Readers"));
    lblReaders->setBuddy(txtReaders);
    txtReaders->setReadOnly(true);
    // Long lines wrap at the widget's width, so the text never needs horizontal scrolling.
    txtReaders->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Focus stays with the buttons' reading order; the text is read through
    // its label, and Tab leaves it instead of staying inside.
    txtReaders->setTabChangesFocus(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdRefresh);
    buttons->addWidget(cmdCopy);
    buttons->addWidget(cmdClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblReaders);
    // Stretch factor 1 gives the text all extra height when the dialog grows.
    layout->addWidget(txtReaders, 1);
    layout->addLayout(buttons);
    resize(640, 360);

    connect(cmdRefresh, &QPushButton::clicked, this, &FormReaders::showReaders);
    connect(cmdCopy, &QPushButton::clicked, this, &FormReaders::cmdCopy_Click);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::close);
    // compose runs here for the first time, so it must be callable when the dialog is built;
    // calling an empty std::function throws std::bad_function_call.
    showReaders();
}

void FormReaders::showReaders()
{
    txtReaders->setPlainText(m_compose());
}

void FormReaders::cmdCopy_Click()
{
    // Copying what is shown keeps the clipboard the same as the screen even if the readers changed
    // since the last refresh.
    QGuiApplication::clipboard()->setText(txtReaders->toPlainText());
}
