#include "settings/StoredValues.h"

#include "i18n/Help.h"
#include "i18n/MessageTexts.h"
#include "split/PieceNames.h"
#include "settings/UpdReg.h"

#include <QLocale>

#include <climits>

namespace {
const QString LanguageName = QStringLiteral("Language");
const QString MaxRAMName = QStringLiteral("MaxRAM");
const QString EndingName = QStringLiteral("AddedFileType");
}

int SystemLanguage(const QLocale &locale)
{
    switch (locale.language()) {
    case QLocale::Swedish:
        return 1;
    case QLocale::German:
        return 2;
    default:
        return DefaultLanguage;
    }
}

bool LanguageIsStored(UpdReg &store)
{
    return store.ReadValues(store.LanguageGroup, {LanguageName}).constFirst().isValid();
}

int ReadLanguage(UpdReg &store)
{
    if (!LanguageIsStored(store))
        return SystemLanguage(QLocale::system());
    int language = DefaultLanguage;
    store.ReadInt(store.LanguageGroup, LanguageName, language, DefaultLanguage, 0, 2);
    return language;
}

int ReadMaxRAM(UpdReg &store)
{
    int limit = DefaultMaxRAM;
    store.ReadInt(store.MemoryGroup, MaxRAMName, limit, DefaultMaxRAM, 0, INT_MAX);
    return limit;
}

QString ReadEnding(UpdReg &store)
{
    QString ending;
    store.ReadString(store.AddedFileTypeGroup, EndingName, ending, DefaultEnding);
    // The ending dialog never stores an empty ending or a refused character;
    // such a text would put pieces elsewhere or leave them without a name.
    if (ending.isEmpty() || !HoldsNoForbiddenCharacter(ending)) {
        store.NoteReplaced(store.AddedFileTypeGroup, EndingName, DefaultEnding);
        return DefaultEnding;
    }
    return ending;
}

const QStringList &ForbiddenEndingCharacters()
{
    static const QStringList characters{
        QStringLiteral("\\"), QStringLiteral("/"), QStringLiteral(":"),
        QStringLiteral("*"), QStringLiteral("?"), QStringLiteral("\""),
        QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("|"),
    };
    return characters;
}

bool HoldsNoForbiddenCharacter(const QString &ending)
{
    for (const QString &character : ForbiddenEndingCharacters()) {
        if (ending.contains(character))
            return false;
    }
    return true;
}

QString SettingMeaning(const QString &group, const QString &name)
{
    const auto caption = [](int n) { return Help::StripFirstAmpersand(Msg(n)); };
    if (group == QLatin1String("Language"))
        return caption(6);
    if (group == QLatin1String("Memory"))
        return caption(10);
    if (group == QLatin1String("Position"))
        return Msg(605);
    if (group == QLatin1String("Path"))
        return Msg(name == QLatin1String("JoinPath") ? 607 : 606);
    if (group == QLatin1String("BaseSize")) {
        if (name == QLatin1String("UseFreeSpace"))
            return caption(227);
        if (name == QLatin1String("BaseSizeIndex"))
            return Msg(608);
        return Msg(42);
    }
    if (group == QLatin1String("BigUnit"))
        return Msg(609);
    if (group == QLatin1String("ChangeDisk"))
        return caption(146);
    if (group == QLatin1String("AddedFileType"))
        return Msg(610);
    if (group == QLatin1String("DelFile"))
        return caption(name == QLatin1String("RemoveBigFile") ? 271 : 270);
    if (group == QLatin1String("CheckFile"))
        return caption(400);
    return name;
}
