#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

// Points the settings store at a fresh temporary folder for the life of the
// object, so that a test starts from an empty store and leaves nothing behind.
class TestSettings
{
public:
    TestSettings();
    ~TestSettings();

    QString configFolder() const { return m_dir.path(); }
    // The path of the settings file the store writes.
    QString settingsFile() const;
    // Makes every further write fail: the configuration folder becomes a file.
    void breakWrites();
    // Undoes breakWrites.
    void repairWrites();
    // The stored value at "v1.11/<group>/<name>", or an invalid QVariant.
    QVariant stored(const QString &group, const QString &name) const;
    // Writes a raw value, bypassing the store.
    void store(const QString &group, const QString &name, const QVariant &value) const;
    // All keys in the store.
    QStringList keys() const;

private:
    QTemporaryDir m_dir;
    QString m_folder;
    QByteArray m_previous;
};
