#pragma once

#include <QString>
#include <QStringList>

// The folder that holds the settings, registry, language and export files.
// It is the folder named by "--data-dir DIR" when the arguments give one;
// otherwise the executable's folder when it already holds Tarnell.ini (a
// portable installation); otherwise the per-user application data folder,
// created readable by the user only. Empty when no folder could be made.
QString resolveDataFolder(const QStringList &arguments, const QString &executableFolder);
