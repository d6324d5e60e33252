#pragma once

#include <QLocale>
#include <QString>

// The message catalogue: every text the user sees, in English, Swedish and
// German at once. Rows are languages, columns are message numbers. The table
// is filled in code by Help::FillCatalogue and read through Msg() at the moment
// a text is shown, so that a change of language reaches every later text.

inline constexpr int CatalogueLanguages = 3;   // 0 English, 1 Swedish, 2 German
inline constexpr int CatalogueColumns = 2000;   // 0..319 the original texts, 320.. added, the rest empty
inline constexpr int AssignedMessages = 320;   // the original entries 0..319

extern QString MessageTexts[CatalogueLanguages][CatalogueColumns];

// The current language; selects the row. A value outside 0..2 reads English.
extern int LanguageIndex;

// "1.11": shown in the welcome text and part of the settings key.
extern const QString ProgramVersion;

// Message n in the current language (empty for numbers outside the table).
// A LanguageIndex outside 0..2 reads English.
QString Msg(int n);

// Message n in the given language; a language outside 0..2 reads English.
QString MsgIn(int language, int n);

// Whether message n is in the catalogue: an original entry (some are empty on
// purpose) or an added one, which always has an English text.
bool IsCatalogueEntry(int n);

// The locale the program writes numbers and dates in for a language (0
// English, 1 Swedish, 2 German): the desktop's own where it is of that
// language (so en_GB, sv_FI or de_AT keep their forms), else the language's
// main one (en_US, sv_SE, de_DE).
QLocale LanguageLocale(int language);

// The character the language's numbers put before their fractions: a comma
// in Swedish and German (unless the desktop's own locale of the language
// writes a point), a point in English.
QChar LanguageDecimalSeparator(int language);
