#pragma once

#include <QGroupBox>

class QPushButton;

// The administration screen: sites, units, operator and manager cards.
class FrameAdmin : public QGroupBox
{
    Q_OBJECT
public:
    explicit FrameAdmin(QWidget *parent = nullptr);

    QPushButton *cmdBack; // member 3 of the main window's back-button group
};
