#pragma once

#include <QLocale>
#include <QString>

// The app's catalogue and Qt's own (file dialog, standard buttons) for the user's languages.
// The first of the locale's UI languages that is English or has a catalogue wins, so someone who
// puts English first never gets a later language; the layout follows that language's direction.
// Numbers and sizes follow the locale itself (QLocale's default).
//
// Returns the language whose catalogue was loaded ("de", "ar", ...), or empty text for English.
// A later call replaces what an earlier one installed.
QString installTranslations(const QLocale& locale = QLocale::system());
