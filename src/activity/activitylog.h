#pragma once

#include "platform/memoryimage.h"

#include <QList>
#include <QString>

#include <optional>

class Registry;

// The activity data that units append to manager media: a 256-byte header,
// then records of one unit visit each, each a list of 8-byte events. The
// media come back from the field, so every length is checked against the
// medium's end and the image before it is followed.
namespace activity {

struct PackedDate
{
    int day = 0;
    int month = 0;
    int year = 0; // two digits
};

struct Event
{
    int code = 0; // 1..15; 0 unknown
    int hour = 0;
    int minute = 0;
    PackedDate date;
    int value = 0; // V: a card number or the event's parameter
    int signedValue = 0; // S
};

struct Record
{
    int site = 0;
    int unit = 0;
    PackedDate readingDate;
    int readingHour = 0;
    int readingMinute = 0;
    QList<Event> events;
};

// The number of records the header announces.
int recordCount(const MemoryImage &image);

// Records 1..count of the header, found in one walk: cut where the walk
// reaches the medium's end, and after a record of length 0, which every later
// number would find again. What the export writes.
QList<Record> reachableRecords(const MemoryImage &image, int cardSize);

// Record n (from 1) of the image: walked from address 256 by the record
// lengths, up to 8192 for a manager I-Button and cardSize for a card. Nothing
// when the walk reaches the medium's end first. A record of length 0 does not
// advance the walk, so later numbers find the same record.
std::optional<Record> locateRecord(const MemoryImage &image, int n, int cardSize);

// The text of an event on the manager screen and in the export files.
QString displayText(const Event &event, const Registry &registry);
QString exportText(const Event &event);

// When the unit read the medium: "dd/mm/yy hh:mm".
QString readingTime(const Record &record);

// "dd/mm/yy hh:mm " and the display text, as one line of the screen.
QString displayLine(const Event &event, const Registry &registry);

// Events whose value is an operator's card number: resets and clock-ins.
bool usesCard(int code);

} // namespace activity
