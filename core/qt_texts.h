#pragma once

#include <QString>

#include <cstdint>

// Qt's own texts (the buttons of the standard dialogs, the file dialog, the
// command line's help) in the chosen language: Qt's translation for it,
// qtbase_<language>.qm, from Qt's translations folder, or from "translations"
// beside the program where it brings its own (the Windows folder). English
// is Qt's own language and needs none. A later call replaces the language;
// widgets made after it, and those that follow Qt's language-change event,
// show it.
//
// Contract: the thread of the application object, after it exists.
// Returns false when the translation could not be found (Qt's texts then stay
// English, and a warning says where it was looked for).
bool UseQtTexts(std::uint8_t languageId);

// The file UseQtTexts loaded last; empty for English or when none was found.
QString QtTextsFile();
