#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

// A run of snabber-cli to its end, in a process the test has set up (its
// folder, environment and standard files): the exit status, -1 when it did
// not start, did not end within the time or did not end normally (it is
// then killed), and what it wrote.
struct CliRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Starts program with arguments; input, when given, goes to its standard
// input, which is then closed.
inline CliRun RunToEnd(QProcess &process, const QString &program, const QStringList &arguments,
                       const std::optional<QByteArray> &input = std::nullopt, int milliseconds = 120000)
{
    CliRun run;
    process.start(program, arguments);
    if (!process.waitForStarted())
        return run;
    if (input) {
        process.write(*input);
        process.closeWriteChannel();
    }
    if (!process.waitForFinished(milliseconds) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}
