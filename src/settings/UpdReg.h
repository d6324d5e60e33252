#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <climits>
#include <utility>

// The longest base-size list the program keeps. A stored count above it is
// not a list the program wrote: it is read as no list at all.
inline constexpr int MaxBaseSizeCount = 5000;

// The persistent settings of the current user, one group per subject under a
// key of this program version ("v1.11/<group>/<value>" in QSettings, user
// scope, organisation "Tovrik Data HB", application "The File Snabber").
// Keeps no values of its own: every call reads the store as it now is (the
// file is parsed again only when it changed) and writes at once, so all
// instances always agree.
//
// A read never fails: a stored value of the wrong type, or outside the range
// the caller gives, reads as the default, and its name is noted among the
// replaced values. A write never throws either: when the store refuses it,
// the failure is kept for the error display, once per run for each cause, and
// the caller goes on with the value it holds.
class UpdReg
{
public:
    UpdReg();

    const QString RootKey;
    const QString VersionKey;
    const QString LanguageGroup;
    const QString MemoryGroup;
    const QString PositionGroup;
    const QString PathGroup;
    const QString BaseSizeGroup;
    const QString BigUnitGroup;
    const QString ChangeDiskGroup;
    const QString AddedFileTypeGroup;
    const QString DelFileGroup;
    const QString CheckFileGroup;
    QString CurrentKey;

    void ReadInt(const QString &group, const QString &name, int &target, int defaultValue,
                 int lowest = INT_MIN, int highest = INT_MAX);
    void ReadBool(const QString &group, const QString &name, bool &target, bool defaultValue);
    void ReadString(const QString &group, const QString &name, QString &target,
                    const QString &defaultValue);
    void WriteInt(const QString &group, const QString &name, int value);
    void WriteBool(const QString &group, const QString &name, bool value);
    void WriteString(const QString &group, const QString &name, const QString &value);
    void DeleteValue(const QString &group, const QString &name);
    void DeleteGroup(const QString &group);
    void ResetAll();

    // Many values of one group with one opening of the store, for lists that
    // would otherwise open it once per entry: the raw stored values in the
    // order of names, an invalid QVariant for a missing one.
    QList<QVariant> ReadValues(const QString &group, const QStringList &names);
    // Writes values of one group and removes others, saving the store once.
    void WriteValues(const QString &group, const QList<std::pair<QString, QVariant>> &values,
                     const QStringList &removed = {});
    // The names of the values stored in a group.
    QStringList ValueNames(const QString &group);
    // The stored integer of a raw value; false for anything that is not one.
    static bool IntOf(const QVariant &value, int &target);
    // A stored count of bytes: an integer, or above the range of one, its
    // decimal digits stored as text; false for anything else.
    static bool SizeOf(const QVariant &value, qint64 &target);
    // What a count of bytes is stored as: an integer while it fits one, else
    // its decimal digits as text.
    static QVariant SizeValue(qint64 value);
    // The stored text of a raw value; false for anything without one text.
    static bool StringOf(const QVariant &value, QString &target);

    // A value read with its default in place of what was stored.
    struct Replaced
    {
        QString group;
        QString name;
        QVariant value;   // the value in force now; invalid when the caller rewrites it itself
    };
    // Notes a replaced value found by the caller's own check.
    void NoteReplaced(const QString &group, const QString &name, const QVariant &value = {});
    // The values replaced since the last call, each once, and forgets them.
    QList<Replaced> TakeReplaced();

    // The texts of store failures not shown yet, and forgets them. Each cause
    // (why the store cannot be written) is given once per run.
    static QStringList TakeWriteFailures();
    // Whether a write failed with a cause not reported yet.
    static bool WriteFailurePending();
    // A new run: every cause may be reported again.
    static void BeginRun();
    // The file the settings are kept in.
    static QString FileName();

private:
    // Sets CurrentKey and returns the store's key of the group or of one value.
    QString groupKey(const QString &group);
    QString valueKey(const QString &group, const QString &name);

    QList<Replaced> m_replaced;
};
