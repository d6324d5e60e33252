#include "i18n/Guide.h"

#include "i18n/MessageTexts.h"

#include <iterator>

namespace {

// One row of the guide: a message, optionally indented, or the empty row
// that ends a block.
struct GuideLine
{
    int message;
    bool indented = false;
};

constexpr int EndOfBlock = -1;

// Written out message by message, so that the order reads as it shows.
constexpr GuideLine Guide[] = {
    {119}, {120}, {121}, {285}, {286}, {EndOfBlock},
    {122}, {123}, {124}, {125}, {126}, {127}, {257}, {258}, {EndOfBlock},
    {131}, {260}, {261, true}, {262, true}, {263, true}, {264, true}, {287, true}, {EndOfBlock},
    {265}, {132}, {133}, {134}, {135}, {136}, {EndOfBlock},
    {288}, {289}, {EndOfBlock},
    {128}, {129}, {130}, {170}, {171}, {172}, {187}, {173}, {174}, {175}, {176}, {EndOfBlock},
    {290}, {291}, {292}, {293}, {EndOfBlock},
    {140}, {141}, {142}, {143}, {144}, {EndOfBlock},
    {167}, {168}, {169}, {EndOfBlock},
    {150}, {151}, {152}, {153}, {154}, {155}, {294}, {295}, {EndOfBlock},
    {157}, {158}, {159}, {160}, {161}, {162}, {163}, {164}, {191}, {192}, {193}, {EndOfBlock},
    {194}, {EndOfBlock},
    {165}, {166}, {196}, {EndOfBlock},
    {215}, {216}, {217}, {218}, {219}, {220}, {221}, {EndOfBlock},
    {188}, {189}, {190}, {EndOfBlock},
    {273}, {274}, {275}, {276}, {277}, {278}, {279}, {280}, {281}, {282}, {EndOfBlock},
    {179}, {180}, {181}, {182}, {183}, {184}, {185}, {186}, {303}, {304}, {305}, {EndOfBlock},
    {197}, {198}, {199}, {200}, {231}, {306}, {307}, {308}, {309}, {EndOfBlock},
    {310}, {311}, {312}, {313}, {314}, {315}, {316}, {317}, {318}, {319}, {EndOfBlock},
};

}

QStringList GuideRows()
{
    const QString indent = QStringLiteral("     ");
    QStringList rows;
    rows.reserve(std::size(Guide));
    for (const GuideLine &line : Guide) {
        if (line.message == EndOfBlock)
            rows.append(QString());
        else
            rows.append(line.indented ? indent + Msg(line.message) : Msg(line.message));
    }
    return rows;
}
