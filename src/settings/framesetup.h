#pragma once

#include <QGroupBox>

class QPushButton;

// The setup screen: unit settings and the setup media.
class Framesetup : public QGroupBox
{
    Q_OBJECT
public:
    explicit Framesetup(QWidget *parent = nullptr);

    QPushButton *cmdBack; // member 2 of the main window's back-button group
};
