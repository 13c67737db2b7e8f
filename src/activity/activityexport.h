#pragma once

#include "activitylog.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <array>

class Registry;

namespace activity {

class LineWriter;

// The export files of a site and of a unit in the data folder.
QString siteFile(const QString &dataFolder, int site);
QString unitFile(const QString &dataFolder, int unit);

// The export lines of events, each ending in CR LF, in UTF-8: the site file
// line starts with the unit, the unit file line is the rest of it. Names
// and texts are looked up once per export, numbers are written straight
// into the line, so a whole medium takes little more than its bytes.
class ExportLines
{
public:
    ExportLines(const Registry &registry, bool usDates);

    // The lines of the record's events, to its site's file and its unit's.
    void appendRecord(QByteArray &siteLines, QByteArray &unitLines, const Record &record);

private:
    void writeFields(LineWriter &line, const Event &event, const QByteArray &eventText,
                     const QByteArray *cardName) const;
    void writeDate(LineWriter &line, const PackedDate &date) const;
    const QByteArray &cardName(int number);
    const QByteArray &unitName(int number);
    const QByteArray &text(const Event &event);

    const Registry &m_registry;
    bool m_usDates;
    QHash<int, QByteArray> m_cardNames;
    QHash<int, QByteArray> m_unitNames;
    QHash<qint64, QByteArray> m_texts;
    struct LastText
    {
        qint64 key = -1;
        QByteArray text;
    };
    std::array<LastText, 16> m_lastTexts;
};

// A file the export could not append to, and why.
struct ExportError
{
    QString file;
    QString reason;
};

// Appends the events of the records to their site and unit files, each file
// opened and written once. A file is only ever appended to as a whole: a
// failed append is undone, so no file keeps part of what was meant for it.
// The files that could not be written, with their reasons.
QList<ExportError> writeActivityRecords(const QList<Record> &records, const Registry &registry,
                                        bool usDates, const QString &dataFolder);

} // namespace activity
