#pragma once

#include <QString>

// The folder that holds the settings, registry, language and export files.
// It is the given folder (from --data-dir) when there is one; otherwise the
// executable's folder when it already holds Tarnell.ini (a portable
// installation); otherwise the per-user application data folder, created
// readable by the user only. Empty when no folder could be made.
QString resolveDataFolder(const QString &givenFolder, const QString &executableFolder);
