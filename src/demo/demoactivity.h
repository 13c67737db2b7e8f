#pragma once

#include "platform/memoryimage.h"

#include <QDate>

class Registry;

// A month of activity as the units leave it on a manager medium: every
// demo unit visited once a week, each visit a record of the days since the
// last one, with every kind of event a unit logs.
namespace demo {

// A manager card of cardSize bytes, or a manager I-Button, for the given
// company, made as the program makes one and then filled by the units; its
// last visit on the day before lastDay.
MemoryImage managerActivity(bool iButton, int cardSize, int companyCode, const Registry &registry,
                            QDate lastDay);

} // namespace demo
