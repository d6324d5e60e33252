#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// Debian's par2 (par2cmdline), the peer our recovery sets are held to.
namespace Par2Tool {

inline bool installed()
{
    return !QStandardPaths::findExecutable(QStringLiteral("par2")).isEmpty();
}

// par2's exit status run in folder with arguments; -1 when it did not run.
inline int run(const QString &folder, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess par2;
    par2.setWorkingDirectory(folder);
    par2.setProcessChannelMode(QProcess::MergedChannels);
    par2.start(QStringLiteral("par2"), arguments);
    if (!par2.waitForFinished(120000) || par2.exitStatus() != QProcess::NormalExit)
        return -1;
    if (output)
        *output = par2.readAll();
    return par2.exitCode();
}

} // namespace Par2Tool
