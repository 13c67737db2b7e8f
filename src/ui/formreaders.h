#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The readers window: what the program sees of its card readers and its
// I-Button adapter, to be copied into a support request. The text is
// composed by the core; the window shows it again whenever a reader comes
// or goes, and on Refresh.
class FormReaders : public QDialog
{
    Q_OBJECT
public:
    FormReaders(std::function<QString()> compose, QWidget *parent);

    // Shows the readers as they are now.
    void showReaders();

    QLabel *lblReaders;
    QPlainTextEdit *txtReaders;
    QPushButton *cmdRefresh;
    QPushButton *cmdCopy;
    QPushButton *cmdClose;

private:
    void cmdCopy_Click();

    std::function<QString()> m_compose;
};
