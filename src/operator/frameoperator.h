#pragma once

#include <QGroupBox>

class QPushButton;

// The operator screen: operator cards and I-Buttons.
class FrameOperator : public QGroupBox
{
    Q_OBJECT
public:
    explicit FrameOperator(QWidget *parent = nullptr);

    QPushButton *cmdBack; // member 1 of the main window's back-button group
};
