#include "settings/UpdReg.h"

#include "i18n/MessageTexts.h"
#include "settings/StoredValues.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaType>
#include <QMutex>
#include <QMutexLocker>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QSettings>

#include <sys/stat.h>

namespace {

const QString Organisation = QStringLiteral("Tovrik Data HB");
const QString Application = QStringLiteral("The File Snabber");
const QChar RegistrySeparator = QLatin1Char('\\');

// Catalogue entries of the failure report.
constexpr int CannotWriteFileMessage = 342;
constexpr int GoingOnMessage = 343;
constexpr int SettingNotSavedMessage = 600;
constexpr int NotAFolderMessage = 601;
constexpr int ReadOnlyFileMessage = 602;
constexpr int ReadOnlyFolderMessage = 603;
constexpr int RefusedMessage = 604;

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

// What the store's file held when it was last read, kept while the file stays
// as it was (same identity, size and time of change): a read then looks its
// values up instead of parsing the whole file again, which for a long
// base-size list made every read cost as much as the list. Any write of this
// program drops it; a change by anyone else changes the file's time.
struct Snapshot
{
    QMutex mutex;
    QByteArray environment;       // the folders the file's path follows from
    QString file;
    bool valid = false;
    bool exists = false;
    struct stat status = {};
    QHash<QString, QVariant> values;
};

Snapshot &snapshot()
{
    static Snapshot kept;
    return kept;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size
        && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec
        && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The current values of the keys, from the snapshot or from the file.
QList<QVariant> storedValues(const QStringList &keys)
{
    Snapshot &kept = snapshot();
    QMutexLocker lock(&kept.mutex);
    const QByteArray environment = qgetenv("XDG_CONFIG_HOME") + '\0' + qgetenv("HOME");
    if (kept.file.isEmpty() || kept.environment != environment) {
        kept.environment = environment;
        kept.file = Store()->fileName();
        kept.valid = false;
    }
    struct stat status = {};
    const bool exists = ::stat(QFile::encodeName(kept.file).constData(), &status) == 0;
    if (!kept.valid || exists != kept.exists || (exists && !sameFile(status, kept.status))) {
        Store store;
        kept.values.clear();
        for (const QString &key : store->allKeys())
            kept.values.insert(key, store->value(key));
        kept.valid = true;
        kept.exists = exists;
        kept.status = status;
    }
    QList<QVariant> values;
    values.reserve(keys.size());
    for (const QString &key : keys)
        values.append(kept.values.value(key));
    return values;
}

void dropSnapshot()
{
    Snapshot &kept = snapshot();
    QMutexLocker lock(&kept.mutex);
    kept.valid = false;
    kept.values.clear();
}

// Whether a stored value already is the one to write. The file keeps every
// value as its text, so equal texts are equal values.
bool alreadyStored(const QVariant &stored, const QVariant &value)
{
    const QMetaType list = QMetaType::fromType<QStringList>();
    return stored.isValid() && stored.metaType() != list && value.metaType() != list
        && stored.canConvert<QString>() && stored.toString() == value.toString();
}

// Write failures of this run: the causes already reported and the reports
// not shown yet. Shared by every store object, as the store itself is.
struct FailureLog
{
    QMutex mutex;
    QSet<QString> causes;
    QStringList pending;
};

FailureLog &failureLog()
{
    static FailureLog log;
    return log;
}

// Why the store's file cannot be written, as precisely as the file system
// says: a part of its folder that is not a folder, a read-only file or
// folder, or else a refusal of the store. The message number and the path
// name the cause whatever the language.
std::pair<int, QString> failureCause(const QSettings &settings)
{
    const QFileInfo file(settings.fileName());
    for (QString path = file.absolutePath();; path = QFileInfo(path).path()) {
        const QFileInfo part(path);
        if (part.exists() && !part.isDir())
            return {NotAFolderMessage, path};
        if (part.isRoot() || path == QFileInfo(path).path())
            break;
    }
    if (file.exists() && !file.isWritable())
        return {ReadOnlyFileMessage, file.filePath()};
    if (QFileInfo(file.absolutePath()).isDir() && !QFileInfo(file.absolutePath()).isWritable())
        return {ReadOnlyFolderMessage, file.absolutePath()};
    return {RefusedMessage, file.filePath()};
}

void noteWriteFailure(const QSettings &settings, const QString &group, const QString &name)
{
    const auto [message, path] = failureCause(settings);
    const QString cause = QString::number(message) + QLatin1Char(' ') + path;
    FailureLog &log = failureLog();
    QMutexLocker lock(&log.mutex);
    if (log.causes.contains(cause))
        return;
    log.causes.insert(cause);
    // The paths stand on lines of their own, so that a box never breaks them.
    log.pending.append(Msg(SettingNotSavedMessage) + SettingMeaning(group, name)
                       + QStringLiteral("\n") + Msg(message) + QLatin1Char('\n')
                       + QDir::toNativeSeparators(path) + QStringLiteral("\n\n")
                       + Msg(CannotWriteFileMessage) + QLatin1Char('\n')
                       + QDir::toNativeSeparators(settings.fileName()) + QStringLiteral("\n\n")
                       + Msg(GoingOnMessage));
}

void save(QSettings &settings, const QString &group, const QString &name)
{
    settings.sync();
    if (settings.status() != QSettings::NoError)
        noteWriteFailure(settings, group, name);
}

} // namespace

QString UpdReg::FileName()
{
    return Store()->fileName();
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
    , CheckFileGroup(QStringLiteral("CheckFile"))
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

// Integers are read through their text, so that a number outside the signed
// 32-bit range is refused instead of silently wrapped.
bool UpdReg::IntOf(const QVariant &value, int &target)
{
    if (!value.isValid())
        return false;
    bool ok = false;
    const int number = value.toString().toInt(&ok);
    if (ok)
        target = number;
    return ok;
}

bool UpdReg::SizeOf(const QVariant &value, qint64 &target)
{
    if (!value.isValid())
        return false;
    bool ok = false;
    const qint64 number = value.toString().toLongLong(&ok);
    if (ok)
        target = number;
    return ok;
}

QVariant UpdReg::SizeValue(qint64 value)
{
    if (value >= INT_MIN && value <= INT_MAX)
        return int(value);
    return QString::number(value);
}

// A value edited into a list (or anything else without one text) is not a string.
bool UpdReg::StringOf(const QVariant &value, QString &target)
{
    if (!value.isValid())
        return false;
    QString text;
    if (!QMetaType::convert(value.metaType(), value.constData(), QMetaType::fromType<QString>(),
                            &text))
        return false;
    target = text;
    return true;
}

void UpdReg::NoteReplaced(const QString &group, const QString &name, const QVariant &value)
{
    for (const Replaced &known : std::as_const(m_replaced)) {
        if (known.group == group && known.name == name)
            return;
    }
    m_replaced.append({group, name, value});
}

QList<UpdReg::Replaced> UpdReg::TakeReplaced()
{
    return std::exchange(m_replaced, {});
}

void UpdReg::ReadInt(const QString &group, const QString &name, int &target, int defaultValue,
                     int lowest, int highest)
{
    const QVariant value = ReadValues(group, {name}).constFirst();
    int number = 0;
    if (!value.isValid()) {
        target = defaultValue;
    } else if (IntOf(value, number) && number >= lowest && number <= highest) {
        target = number;
    } else {
        target = defaultValue;
        NoteReplaced(group, name, defaultValue);
    }
}

void UpdReg::ReadBool(const QString &group, const QString &name, bool &target, bool defaultValue)
{
    const QVariant value = ReadValues(group, {name}).constFirst();
    int number = 0;
    if (!value.isValid()) {
        target = defaultValue;
    } else if (IntOf(value, number)) {
        target = number != 0;
    } else {
        target = defaultValue;
        NoteReplaced(group, name, defaultValue ? 1 : 0);
    }
}

void UpdReg::ReadString(const QString &group, const QString &name, QString &target,
                        const QString &defaultValue)
{
    const QVariant value = ReadValues(group, {name}).constFirst();
    if (!value.isValid()) {
        target = defaultValue;
    } else if (!StringOf(value, target)) {
        target = defaultValue;
        NoteReplaced(group, name, defaultValue);
    }
}

QList<QVariant> UpdReg::ReadValues(const QString &group, const QStringList &names)
{
    const QString prefix = groupKey(group) + QLatin1Char('/');
    QStringList keys;
    keys.reserve(names.size());
    for (const QString &name : names)
        keys.append(prefix + name);
    return storedValues(keys);
}

QStringList UpdReg::ValueNames(const QString &group)
{
    Store store;
    store->beginGroup(groupKey(group));
    return store->childKeys();
}

void UpdReg::WriteValues(const QString &group, const QList<std::pair<QString, QVariant>> &values,
                         const QStringList &removed)
{
    // What the store holds already is not written again: a start that
    // changes nothing rewrites no file.
    QStringList names;
    for (const auto &[name, value] : values)
        names.append(name);
    const QList<QVariant> stored = ReadValues(group, names + removed);
    QList<std::pair<QString, QVariant>> changed;
    for (qsizetype n = 0; n < values.size(); ++n) {
        if (!alreadyStored(stored.at(n), values.at(n).second))
            changed.append(values.at(n));
    }
    QStringList gone;
    for (qsizetype n = 0; n < removed.size(); ++n) {
        if (stored.at(values.size() + n).isValid())
            gone.append(removed.at(n));
    }
    if (changed.isEmpty() && gone.isEmpty())
        return;

    Store store;
    const QString prefix = groupKey(group) + QLatin1Char('/');
    for (const QString &name : gone)
        store->remove(prefix + name);
    for (const auto &[name, value] : changed)
        store->setValue(prefix + name, value);
    save(*store, group, changed.isEmpty() ? gone.constFirst() : changed.constFirst().first);
    dropSnapshot();
}

void UpdReg::WriteInt(const QString &group, const QString &name, int value)
{
    WriteValues(group, {{name, value}});
}

void UpdReg::WriteBool(const QString &group, const QString &name, bool value)
{
    WriteValues(group, {{name, value ? 1 : 0}});
}

void UpdReg::WriteString(const QString &group, const QString &name, const QString &value)
{
    WriteValues(group, {{name, value}});
}

void UpdReg::DeleteValue(const QString &group, const QString &name)
{
    Store store;
    const QString key = valueKey(group, name);
    if (!store->contains(key))
        return;
    store->remove(key);
    store->sync();
    dropSnapshot();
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
    dropSnapshot();
}

void UpdReg::ResetAll()
{
    // The check file's group first: the nine original groups keep their order.
    for (const QString *group : {&CheckFileGroup, &BigUnitGroup, &LanguageGroup, &MemoryGroup,
                                 &PositionGroup, &PathGroup, &BaseSizeGroup, &ChangeDiskGroup,
                                 &AddedFileTypeGroup, &DelFileGroup})
        DeleteGroup(*group);
}

QStringList UpdReg::TakeWriteFailures()
{
    FailureLog &log = failureLog();
    QMutexLocker lock(&log.mutex);
    return std::exchange(log.pending, {});
}

bool UpdReg::WriteFailurePending()
{
    FailureLog &log = failureLog();
    QMutexLocker lock(&log.mutex);
    return !log.pending.isEmpty();
}

void UpdReg::BeginRun()
{
    FailureLog &log = failureLog();
    QMutexLocker lock(&log.mutex);
    log.causes.clear();
    log.pending.clear();
}
