#include "i18n/MessageTexts.h"

QString MessageTexts[CatalogueLanguages][CatalogueColumns];

int LanguageIndex = 0;

const QString ProgramVersion = QStringLiteral("1.11");

QString MsgIn(int language, int n)
{
    if (n < 0 || n >= CatalogueColumns)
        return QString();
    if (language < 0 || language >= CatalogueLanguages)
        language = 0;
    return MessageTexts[language][n];
}

QString Msg(int n)
{
    return MsgIn(LanguageIndex, n);
}

bool IsCatalogueEntry(int n)
{
    return (n >= 0 && n < AssignedMessages) || !MsgIn(0, n).isEmpty();
}

QLocale LanguageLocale(int language)
{
    const QLocale::Language wanted = language == 1 ? QLocale::Swedish
        : language == 2                           ? QLocale::German
                                                  : QLocale::English;
    const QLocale desktop = QLocale::system();
    if (desktop.language() == wanted)
        return desktop;
    const QLocale::Territory territory = wanted == QLocale::Swedish ? QLocale::Sweden
        : wanted == QLocale::German                                 ? QLocale::Germany
                                                                    : QLocale::UnitedStates;
    return QLocale(wanted, territory);
}

QChar LanguageDecimalSeparator(int language)
{
    const QString separator = LanguageLocale(language).decimalPoint();
    return separator.size() == 1 ? separator.at(0) : QLatin1Char('.');
}
