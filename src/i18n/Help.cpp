#include "i18n/Help.h"

#include "i18n/CatalogueRows.h"
#include "i18n/MessageTexts.h"

namespace {

void assignLiterals(CatalogueRow &row, std::span<const CatalogueLiteral> literals)
{
    for (QString &entry : row)
        entry.clear();
    for (const CatalogueLiteral &literal : literals)
        row[literal.number] = QString::fromUtf8(literal.text);
}

// The entries composed the same way in every language, from that language's
// literals: stripped captions, the short-cut lines and the two-part hint of
// the self-uniting file's button.
void composeShared(CatalogueRow &row)
{
    const auto stripped = [&row](int n) { return Help::StripFirstAmpersand(row[n]); };
    row[30] = stripped(1);
    row[137] = stripped(118);
    row[256] = row[253] + QLatin1Char('|') + row[253];
    row[312] = QStringLiteral(" [Ctrl]+[A]  ") + stripped(1);
    row[313] = QStringLiteral(" [Ctrl]+[B]  ") + stripped(60);
    row[314] = QStringLiteral(" [Ctrl]+[S]  ") + stripped(2);
    row[315] = QStringLiteral(" [Ctrl]+[D]  ") + stripped(3);
    row[316] = QStringLiteral(" [Ctrl]+[E]  ") + stripped(62);
    row[317] = QStringLiteral(" [Ctrl]+[J]  ") + stripped(4);
    row[318] = QStringLiteral(" [Ctrl]+[R]  ") + stripped(253);
}

// Entries that set only a caption, only a hint, or both.
LanguageEntry caption(const char *control, const QString &text)
{
    return {QLatin1String(control), text, std::nullopt};
}

LanguageEntry hint(const char *control, const QString &text)
{
    return {QLatin1String(control), std::nullopt, text};
}

LanguageEntry both(const char *control, const QString &captionText, const QString &hintText)
{
    return {QLatin1String(control), captionText, hintText};
}

} // namespace

void Help::FillCatalogue(const QString &ending)
{
    CatalogueRow &english = MessageTexts[0];
    CatalogueRow &swedish = MessageTexts[1];
    CatalogueRow &german = MessageTexts[2];

    assignLiterals(english, CatalogueRows::englishLiterals());
    assignLiterals(swedish, CatalogueRows::swedishLiterals());
    assignLiterals(german, CatalogueRows::germanLiterals());

    for (CatalogueRow *row : {&english, &swedish, &german})
        composeShared(*row);

    CatalogueRows::composeEnglish(english, ending);
    CatalogueRows::composeSwedish(swedish, ending, english);
    CatalogueRows::composeGerman(german, ending, english);
}

QString Help::StripFirstAmpersand(const QString &text)
{
    const qsizetype position = text.indexOf(QLatin1Char('&'));
    if (position < 0)
        return text;
    QString result = text;
    result.remove(position, 1);
    return result;
}

QList<LanguageEntry> Help::LanguageEntries()
{
    const QString ellipsis = QStringLiteral("...");
    return {
        // Main menu
        caption("File1", Msg(0)),
        both("ChooseSplitAFile", Msg(1), Msg(17)),
        both("FindPlaceToSmallFiles", Msg(60), Msg(61)),
        both("DoSplit", Msg(2), Msg(18)),
        caption("CreateUnsnabberFile", QLatin1Char('&') + Msg(253)),
        both("WriteCheck", Msg(400), Msg(401)),
        both("WriteRecovery", Msg(551), Msg(560)),
        both("JoinFiles", Msg(3), Msg(19)),
        both("FindPlaceToBigFile", Msg(62), Msg(63)),
        both("DoJoin", Msg(4), Msg(20)),
        both("ClearRegistry", Msg(101), Msg(113)),
        both("Exit", Msg(5), Msg(21)),
        caption("ChangeOfDisk", Msg(146)),
        both("ChangeAlways", Msg(147), Msg(13)),
        both("ChangeSometimes", Msg(148), Msg(13)),
        both("ChangeNever", Msg(149), Msg(13)),
        caption("Memory1", Msg(9)),
        both("MemoryUsage", Msg(10) + ellipsis, Msg(12)),
        caption("Filetype", Msg(212)),
        both("ChooseFiletype", Msg(213) + ellipsis, Msg(238)),
        both("LeadingZeros", Msg(800), Msg(801)),
        caption("Language1", Msg(6)),
        both("LanguageEnglish", Msg(7), Msg(239)),
        both("LanguageSwedish", Msg(8), Msg(239)),
        caption("LanguageGerman", Msg(252)),
        caption("Remove1", Msg(269)),
        both("RemoveBig", Msg(271), Msg(272)),
        both("RemoveSmall", Msg(270), Msg(272)),
        caption("Help1", Msg(14)),
        both("Hint", Msg(118) + ellipsis, Msg(139)),
        both("About", Msg(680) + ellipsis, Msg(681)),

        // Speed buttons: pictures, so only the How It Works button has a caption
        hint("SplitAFileBtn", Msg(17)),
        hint("FindPlaceToSmallFilesBtn", Msg(61)),
        hint("DoSplitBtn", Msg(18)),
        hint("SelfUnitBtn", Msg(256)),
        hint("JoinFilesBtn", Msg(19)),
        hint("FindPlaceToBigFileBtn", Msg(63)),
        hint("DoJoinBtn", Msg(20)),
        hint("ExitBtn", Msg(21)),
        both("HintBtn", StripFirstAmpersand(Msg(118)), Msg(138) + QLatin1Char('|') + Msg(139)),

        // The big file
        both("BigFileGB", Msg(22), Msg(114)),
        caption("lblBigFileName", Msg(23)),
        caption("lblBigFileSize", Msg(24)),
        hint("BigFileRB1", Msg(804)),
        hint("BigFileRB2", Msg(805)),
        hint("BigFileRB3", Msg(806)),
        hint("BigFileRB4", Msg(807)),

        // The smaller files
        caption("ActualSizeGB", Msg(25)),
        caption("lblSmallFileNames", Msg(26)),
        caption("BaseSizeHeadline", Msg(27)),
        hint("CBBaseSize", Msg(52)),
        caption("rbSizeFree", Msg(227)),
        caption("rbSizeBase", Msg(228)),
        both("ApplyBaseSize", Msg(28), Msg(41)),
        caption("SmallerSize", Msg(29)),
        hint("SmallerSizesLB", Msg(66)),
        caption("lblNrFiles", QString()),
        caption("lblNewSize", Msg(58)),
        hint("txtNewSize", Msg(67)),
        caption("ChangeItem", Msg(57)),
        both("ApplyNewSize", Msg(59), Msg(39)),

        // Progress bar
        hint("PBar", Msg(53)),
    };
}

void Help::ApplyLanguage(LanguageSurface &window) const
{
    for (const LanguageEntry &entry : LanguageEntries()) {
        if (entry.caption)
            window.setCaption(entry.control, *entry.caption);
        if (entry.hint)
            window.setHint(entry.control, *entry.hint);
    }
}
