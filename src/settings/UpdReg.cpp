#include "UpdReg.h"

#include "MessageTexts.h"

#include <QMetaType>
#include <QSettings>
#include <QVariant>

#include <optional>

namespace {

const QString Organisation = QStringLiteral("Tovrik Data HB");
const QString Application = QStringLiteral("The File Snabber");
const QChar RegistrySeparator = QLatin1Char('\\');

// The user's own store of this program. Only the user's file is read: values
// of other scopes or of the organisation as a whole do not leak in.
class Store
{
public:
    Store() : m_settings(QSettings::NativeFormat, QSettings::UserScope, Organisation, Application)
    {
        m_settings.setFallbacksEnabled(false);
    }
    QSettings &operator*() { return m_settings; }
    QSettings *operator->() { return &m_settings; }

private:
    QSettings m_settings;
};

QString quotedMessage(const char *pattern, const QString &name)
{
    return QString::fromLatin1(pattern).arg(name);
}

[[noreturn]] void raiseWriteFailure(const QString &name)
{
    throw RegistryError(quotedMessage("Failed to set data for '%1'", name));
}

[[noreturn]] void raiseTypeMismatch(const QString &name)
{
    throw RegistryError(quotedMessage("Invalid data type for '%1'", name));
}

// A stored integer, or nullopt when there is none. Ints are read through their
// text so that a number outside the signed 32-bit range is refused instead of
// silently wrapped.
std::optional<int> storedInt(QSettings &settings, const QString &key, const QString &name)
{
    const QVariant value = settings.value(key);
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    const int number = value.toString().toInt(&ok);
    if (!ok)
        raiseTypeMismatch(name);
    return number;
}

void writeValue(const QString &key, const QString &name, const QVariant &value)
{
    Store store;
    store->setValue(key, value);
    store->sync();
    if (store->status() != QSettings::NoError)
        raiseWriteFailure(name);
}

} // namespace

RegistryError::RegistryError(const QString &text)
    : std::runtime_error(text.toUtf8().toStdString())
{
}

UpdReg::UpdReg()
    : RootKey(QStringLiteral("Software\\Tovrik Data HB\\The File Snabber"))
    , VersionKey(RootKey + RegistrySeparator + QLatin1Char('v') + ProgramVersion)
    , LanguageGroup(QStringLiteral("Language"))
    , MemoryGroup(QStringLiteral("Memory"))
    , PositionGroup(QStringLiteral("Position"))
    , PathGroup(QStringLiteral("Path"))
    , BaseSizeGroup(QStringLiteral("BaseSize"))
    , BigUnitGroup(QStringLiteral("BigUnit"))
    , ChangeDiskGroup(QStringLiteral("ChangeDisk"))
    , AddedFileTypeGroup(QStringLiteral("AddedFileType"))
    , DelFileGroup(QStringLiteral("DelFile"))
{
}

// The organisation and application of the store stand for RootKey; below them
// the version key and the group become the first two sections of a key.
QString UpdReg::groupKey(const QString &group)
{
    CurrentKey = VersionKey + RegistrySeparator + group;
    return QLatin1Char('v') + ProgramVersion + QLatin1Char('/') + group;
}

QString UpdReg::valueKey(const QString &group, const QString &name)
{
    return groupKey(group) + QLatin1Char('/') + name;
}

void UpdReg::ReadInt(const QString &group, const QString &name, int &target, int defaultValue)
{
    Store store;
    target = storedInt(*store, valueKey(group, name), name).value_or(defaultValue);
}

void UpdReg::ReadBool(const QString &group, const QString &name, bool &target, bool defaultValue)
{
    Store store;
    const std::optional<int> stored = storedInt(*store, valueKey(group, name), name);
    target = stored ? *stored != 0 : defaultValue;
}

void UpdReg::ReadString(const QString &group, const QString &name, QString &target,
                        const QString &defaultValue)
{
    Store store;
    const QVariant value = store->value(valueKey(group, name));
    if (!value.isValid()) {
        target = defaultValue;
        return;
    }
    // A value edited into a list (or anything else without one text) is not a string.
    QString text;
    if (!QMetaType::convert(value.metaType(), value.constData(), QMetaType::fromType<QString>(),
                            &text))
        raiseTypeMismatch(name);
    target = text;
}

void UpdReg::WriteInt(const QString &group, const QString &name, int value)
{
    writeValue(valueKey(group, name), name, value);
}

void UpdReg::WriteBool(const QString &group, const QString &name, bool value)
{
    writeValue(valueKey(group, name), name, value ? 1 : 0);
}

void UpdReg::WriteString(const QString &group, const QString &name, const QString &value)
{
    writeValue(valueKey(group, name), name, value);
}

void UpdReg::DeleteValue(const QString &group, const QString &name)
{
    Store store;
    const QString key = valueKey(group, name);
    if (!store->contains(key))
        return;
    store->remove(key);
    store->sync();
}

void UpdReg::DeleteGroup(const QString &group)
{
    Store store;
    const QString key = groupKey(group);
    store->beginGroup(key);
    const bool exists = !store->allKeys().isEmpty();
    store->endGroup();
    if (!exists)
        return;
    store->remove(key);
    store->sync();
}

void UpdReg::ResetAll()
{
    for (const QString *group : {&BigUnitGroup, &LanguageGroup, &MemoryGroup, &PositionGroup,
                                 &PathGroup, &BaseSizeGroup, &ChangeDiskGroup,
                                 &AddedFileTypeGroup, &DelFileGroup})
        DeleteGroup(*group);
}
