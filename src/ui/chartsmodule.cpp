/*
 * Finds the charts screen's module at run time and hands back the function that makes the screen.
 * chartsModuleFolders gives the folders in search order, and loadChartsModule builds one candidate
 * path per folder, picks the first file that exists and looks up the maker symbol in it. A missing
 * file or a failed lookup becomes a Failure titled "Charts" that the caller shows.
 */
#include "chartsscreen.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <algorithm>

QStringList chartsModuleFolders()
{
    // The folder beside the executable comes first, so a build run in place uses its own module
    // before the installed one.
    return {QCoreApplication::applicationDirPath(), QStringLiteral(ORVANE_MODULE_DIR)};
}

platform::Result<ChartsScreenMaker> loadChartsModule(const QStringList &folders)
{
    QStringList paths;
    for (const QString &folder : folders)
        paths.append(QDir(folder).filePath(QStringLiteral("orvane-charts.so")));
    // Only existence is checked here; a file that exists but cannot be loaded fails at resolve
    // below.
    const auto found = std::find_if(paths.begin(), paths.end(),
                                    [](const QString &path) { return QFileInfo::exists(path); });
    const auto failure = [](const QString &why) {
        return platform::Failure {QStringLiteral("The charts cannot be shown: ") + why,
                                  QStringLiteral("Charts")};
    };
    if (found == paths.end())
        return failure(QStringLiteral("its module is not installed (looked for %1).")
                               .arg(paths.join(QStringLiteral(", "))));
    // Never unloaded: the screen's code lives in it.
    QLibrary module(*found);
    // resolve loads the library on first use and returns null if loading or the lookup fails,
    // leaving the loader's reason in errorString.
    const auto maker = reinterpret_cast<ChartsScreenMaker>(module.resolve(chartsMakerSymbol));
    if (maker == nullptr)
        return failure(module.errorString());
    return maker;
}
