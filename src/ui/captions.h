#pragma once

class LanguageTexts;
class QWidget;

// Puts the loaded language texts on the main window's controls, each in a
// font that can show the file's character set.
void LoadControlLanguage(QWidget &mainWindow, const LanguageTexts &texts);

// Names the reading medium in the captions that mention it, after the
// readers in use.
void updateCaptions(QWidget &mainWindow, bool cardOn, bool iButtonOn);
