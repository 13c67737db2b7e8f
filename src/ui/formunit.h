#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The unit dialog: a unit's name and number, for adding or editing. The
// administration screen decides what OK does.
class FormUnit : public QDialog
{
    Q_OBJECT
public:
    explicit FormUnit(QWidget *parent);

    QLabel *lblTitle;
    QLineEdit *txtName;
    QLabel *Label1;
    QLineEdit *txtNumber;
    QPushButton *OKButton;
    QPushButton *CancelButton;
};
