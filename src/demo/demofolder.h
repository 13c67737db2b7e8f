#pragma once

#include "platform/result.h"
#include "registry/registry.h"

#include <QList>
#include <QString>

#include <cstdint>

// The installation the demo starts on: a company, a few sites and units,
// operators with cards and one with an I-Button, all in a data folder of
// its own that every start makes afresh.
namespace demo {

inline constexpr qint32 companyCode = 2412;
// The operator I-Button's serial number; its low 16 bits are the number
// the registry knows it by.
inline constexpr std::uint64_t operatorIButtonSerial = 0x00000A1B2C3D;

QList<SiteEntry> sites();
QList<UnitEntry> units();
QList<CardEntry> operators();
// The registered operators whose card and I-Button the demo holds.
CardEntry cardOperator();
CardEntry iButtonOperator();

// Empties folder (made when missing) and fills it with the registry files
// and a settings file with both readers on. Refused while a program runs
// on that folder, which the lock file in it tells.
platform::Result<> prepareFolder(const QString &folder);

} // namespace demo
