#pragma once

#include "registry/registrylists.h"

class QComboBox;

// Puts a list state on a combo box without firing its user-pick handlers,
// which listen to QComboBox::activated.
void showList(QComboBox *list, const ListState &state);
