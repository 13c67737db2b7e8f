#pragma once

class LanguageTexts;
class QWidget;

// Puts the loaded language texts on the controls of the main window, or of
// one part of it (a screen made later), each in a font that can show the
// file's character set. Every control name belongs to one screen only.
void LoadControlLanguage(QWidget &part, const LanguageTexts &texts);

// Names the reading medium in the captions that mention it, after the
// readers in use, in the main window or one part of it.
void updateCaptions(QWidget &part, bool cardOn, bool iButtonOn);
