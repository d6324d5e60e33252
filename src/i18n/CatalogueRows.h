#pragma once

#include "i18n/MessageTexts.h"

#include <QString>

#include <span>

// The texts of one language row: the literal entries as (number, UTF-8 text)
// pairs, and the composition of the entries that each language builds in its
// own way from other entries or from the piece-name ending. Help::FillCatalogue
// assigns the literals of all three rows first, then the entries composed alike
// in every language, then each row's own, English first, because the Swedish
// and German rows copy the copy/b example from the English one.
struct CatalogueLiteral
{
    int number;
    const char *text;
};

using CatalogueRow = QString[CatalogueColumns];

namespace CatalogueRows {

std::span<const CatalogueLiteral> englishLiterals();
std::span<const CatalogueLiteral> swedishLiterals();
std::span<const CatalogueLiteral> germanLiterals();

void composeEnglish(CatalogueRow &row, const QString &ending);
void composeSwedish(CatalogueRow &row, const QString &ending, const CatalogueRow &english);
void composeGerman(CatalogueRow &row, const QString &ending, const CatalogueRow &english);

} // namespace CatalogueRows
