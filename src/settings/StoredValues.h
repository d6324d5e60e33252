#pragma once

#include <QString>
#include <QStringList>

class QLocale;
class UpdReg;

// The stored settings that more than one part of the program reads, each read
// with its bounds: a value outside them reads as its default and is noted
// among the store's replaced values.

inline constexpr int DefaultLanguage = 0;
inline constexpr int DefaultMaxRAM = 100000;

// "Language": 0 English, 1 Swedish, 2 German. While none is stored, the
// language of the system (LANG, LC_MESSAGES, LC_ALL) when it is Swedish or
// German, else English.
int ReadLanguage(UpdReg &store);
bool LanguageIsStored(UpdReg &store);
// The program's language for a locale: Swedish and German, else English.
int SystemLanguage(const QLocale &locale);
// "MaxRAM": a number of bytes from 0 (byte by byte) up.
int ReadMaxRAM(UpdReg &store);
// "AddedFileType", checked with the ending dialog's rule.
QString ReadEnding(UpdReg &store);

// What a stored value is for, in the current language, as the window names
// it (a menu item, a dialog's label), so that a report about settings never
// shows the store's own names. A value the program does not know keeps its name.
QString SettingMeaning(const QString &group, const QString &name);

// The characters a piece-name ending may not hold: a Linux file name could
// hold all but the slash, but pieces must stay usable where they are joined,
// which may be Windows.
const QStringList &ForbiddenEndingCharacters();
// Whether a text holds none of them.
bool HoldsNoForbiddenCharacter(const QString &ending);
