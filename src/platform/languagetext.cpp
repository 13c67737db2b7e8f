/*
 * Ignores the index and hands back the caller's default text unchanged.
 */
#include "languagetext.h"

QString getText(const QString &defaultText, int /*index*/)
{
    return defaultText;
}
