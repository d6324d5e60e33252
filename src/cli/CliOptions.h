#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The options snabber-cli knows, in the order the parser is given them.
enum class CliOption {
    Help, Version, Size, FreeSpace, Dir, Name, Ending, Buffer, DeleteBig, Output, Digits, DeletePieces,
    Count, Pause, Yes, Shell, Force, CheckFile, NoCheckFile, Quiet, Verbose, AcceptGap, Restart, Recovery,
    Number, Filter
};

// The option's long name, by which the messages name it.
QString LongName(CliOption option);

// snabber-cli's arguments as Qt's parser reads them, each option asked for by
// its CliOption. Says what is wrong when the line cannot be read at all;
// which options a command takes, and what their values mean, is for
// CliArguments.
class CliOptionLine
{
public:
    CliOptionLine();

    // What is wrong when the arguments cannot be read, in the current
    // language: an unknown option, an option without its value, or a switch
    // given a value.
    std::optional<QString> parse(const QStringList &arguments);

    bool isSet(CliOption option) const;
    QString value(CliOption option) const;
    qsizetype timesGiven(CliOption option) const;
    QStringList operands() const { return m_parser.positionalArguments(); }
    // The options given, each by the name it was given under.
    QStringList givenNames() const { return m_parser.optionNames(); }
    bool isNamed(CliOption option, const QString &name) const;
    // The long name of the option given under name.
    QString longName(const QString &name) const;

private:
    const QCommandLineOption &form(CliOption option) const;

    QCommandLineParser m_parser;
    QList<QCommandLineOption> m_options;
};
