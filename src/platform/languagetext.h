#pragma once

#include <QString>

// The language text with that number, for the few prompts that are looked
// up by number. No language file is read yet, so every prompt shows its
// built-in English text.
QString getText(const QString &defaultText, int index);
