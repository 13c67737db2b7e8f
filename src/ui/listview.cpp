/*
 * Replaces a combo box's items with the state's items and selects its index.
 */
#include "listview.h"

#include <QComboBox>

void showList(QComboBox *list, const ListState &state)
{
    list->clear();
    list->addItems(state.items);
    list->setCurrentIndex(state.selected);
}
