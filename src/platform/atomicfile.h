#pragma once

#include <QByteArrayView>
#include <QString>

// Replaces the file at path with content in one step, through a temporary
// file renamed over the old one. The old file stays whole unless every byte
// of the new one was written: a short write (disk full, file size limit) is
// caught here, where a buffered QSaveFile would commit the truncated file.
// On failure, error (when given) receives the reason.
bool replaceFile(const QString &path, QByteArrayView content, QString *error = nullptr);
