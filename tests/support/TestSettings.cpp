#include "TestSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariant>
#include <QSettings>

namespace {
const QString Organisation = QStringLiteral("Tovrik Data HB");
const QString Application = QStringLiteral("The File Snabber");
QString prefix() { return QStringLiteral("v1.11/"); }
}

TestSettings::TestSettings()
    : m_previous(qgetenv("XDG_CONFIG_HOME"))
{
    m_folder = m_dir.path() + QStringLiteral("/config");
    QDir().mkpath(m_folder);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_folder));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder);
}

TestSettings::~TestSettings()
{
    repairWrites();
    qputenv("XDG_CONFIG_HOME", m_previous);
}

QString TestSettings::settingsFile() const
{
    return m_folder + QLatin1Char('/') + Organisation + QLatin1Char('/') + Application
        + QStringLiteral(".conf");
}

void TestSettings::breakWrites()
{
    QDir(m_folder).removeRecursively();
    QFile blocker(m_folder);
    blocker.open(QIODevice::WriteOnly);
    blocker.write("not a folder");
}

void TestSettings::repairWrites()
{
    if (QFileInfo(m_folder).isFile()) {
        QFile::remove(m_folder);
        QDir().mkpath(m_folder);
    }
}

QVariant TestSettings::stored(const QString &group, const QString &name) const
{
    QSettings settings(Organisation, Application);
    return settings.value(prefix() + group + QLatin1Char('/') + name);
}

void TestSettings::store(const QString &group, const QString &name, const QVariant &value) const
{
    QSettings settings(Organisation, Application);
    settings.setValue(prefix() + group + QLatin1Char('/') + name, value);
    settings.sync();
}

QStringList TestSettings::keys() const
{
    QSettings settings(Organisation, Application);
    return settings.allKeys();
}
