#include "settings/BaseSizeList.h"

#include "settings/UpdReg.h"

#include <QSet>

namespace {

const QString CountName = QStringLiteral("BaseSizes");
const QString IndexName = QStringLiteral("BaseSizeIndex");
const QString Undefined = QStringLiteral("(undefined)");

bool isEntryName(const QString &name)
{
    return name.startsWith(QLatin1String("BaseSizeValue_"))
        || name.startsWith(QLatin1String("BaseSizeText_"));
}

} // namespace

QString BaseSizeValueName(int entry)
{
    return QStringLiteral("BaseSizeValue_") + QString::number(entry);
}

QString BaseSizeTextName(int entry)
{
    return QStringLiteral("BaseSizeText_") + QString::number(entry);
}

StoredBaseSizes ReadBaseSizes(UpdReg &store, int defaultIndex)
{
    const QString group = store.BaseSizeGroup;
    StoredBaseSizes list;
    const QList<QVariant> head = store.ReadValues(group, {CountName, IndexName});
    const auto unusable = [&] {
        store.NoteReplaced(group, CountName);
        list.state = StoredBaseSizes::State::Unusable;
        return list;
    };

    list.index = defaultIndex;
    if (head.at(1).isValid() && !UpdReg::IntOf(head.at(1), list.index))
        store.NoteReplaced(group, IndexName, defaultIndex);

    int count = 0;
    if (!head.at(0).isValid())
        return list;
    if (!UpdReg::IntOf(head.at(0), count) || count > MaxBaseSizeCount)
        return unusable();
    if (count <= 0)
        return list;

    QStringList names;
    names.reserve(2 * count);
    for (int n = 0; n < count; ++n)
        names << BaseSizeValueName(n) << BaseSizeTextName(n);
    const QList<QVariant> values = store.ReadValues(group, names);
    // A missing value reads as 1 and a missing text as "(undefined)", as the
    // editor reads them. An entry whose value is not a size, or whose text is
    // not a text, goes alone; the rest of the list stays. A list of which
    // nothing at all is stored is no list.
    list.entries.reserve(count);
    bool anyStored = false;
    int dropped = 0;
    const int storedIndex = list.index;
    for (int n = 0; n < count; ++n) {
        BaseSizeEntry entry{1, Undefined};
        const QVariant &value = values.at(2 * n);
        const QVariant &text = values.at(2 * n + 1);
        anyStored = anyStored || value.isValid() || text.isValid();
        const bool valueBad = value.isValid() && (!UpdReg::SizeOf(value, entry.value) || entry.value <= 0);
        const bool textBad = text.isValid() && !UpdReg::StringOf(text, entry.text);
        if (valueBad || textBad) {
            store.NoteReplaced(group, valueBad ? BaseSizeValueName(n) : BaseSizeTextName(n));
            ++dropped;
            if (n < storedIndex)
                --list.index;
            continue;
        }
        list.entries.append(entry);
    }
    if (!anyStored || list.entries.isEmpty())
        return unusable();
    list.state = dropped > 0 ? StoredBaseSizes::State::Repaired : StoredBaseSizes::State::Stored;
    return list;
}

void WriteBaseSizes(UpdReg &store, const QList<BaseSizeEntry> &entries, int index)
{
    const QString group = store.BaseSizeGroup;
    QList<std::pair<QString, QVariant>> values{{CountName, int(entries.size())},
                                               {IndexName, index}};
    QSet<QString> kept;
    for (int n = 0; n < entries.size(); ++n) {
        values.append({BaseSizeValueName(n), UpdReg::SizeValue(entries.at(n).value)});
        values.append({BaseSizeTextName(n), entries.at(n).text});
        kept << BaseSizeValueName(n) << BaseSizeTextName(n);
    }
    QStringList removed;
    for (const QString &name : store.ValueNames(group)) {
        if (isEntryName(name) && !kept.contains(name))
            removed.append(name);
    }
    store.WriteValues(group, values, removed);
}
