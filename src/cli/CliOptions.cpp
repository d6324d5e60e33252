#include "cli/CliOptions.h"

#include "i18n/MessageTexts.h"

#include <cstddef>
#include <iterator>

namespace {

struct OptionForm
{
    CliOption option;
    const char *shortName;   // nullptr: none
    const char *longName;
    const char *valueName;   // nullptr: a switch
};

constexpr OptionForm OptionForms[] = {
    {CliOption::Help, "h", "help", nullptr},
    {CliOption::Version, nullptr, "version", nullptr},
    {CliOption::Size, nullptr, "size", "BYTES"},
    {CliOption::FreeSpace, nullptr, "free-space", nullptr},
    {CliOption::Dir, nullptr, "dir", "FOLDER"},
    {CliOption::Name, nullptr, "name", "NAME"},
    {CliOption::Ending, nullptr, "ending", "TEXT"},
    {CliOption::Buffer, nullptr, "buffer", "BYTES"},
    {CliOption::DeleteBig, nullptr, "delete-big", nullptr},
    {CliOption::Output, nullptr, "output", "PATH"},
    {CliOption::Digits, nullptr, "digits", "N"},
    {CliOption::DeletePieces, nullptr, "delete-pieces", nullptr},
    {CliOption::Count, nullptr, "count", "N"},
    {CliOption::Pause, nullptr, "pause", "MODE"},
    {CliOption::Yes, nullptr, "yes", nullptr},
    {CliOption::Shell, nullptr, "shell", nullptr},
    {CliOption::Force, nullptr, "force", nullptr},
    {CliOption::CheckFile, nullptr, "check-file", nullptr},
    {CliOption::NoCheckFile, nullptr, "no-check-file", nullptr},
    {CliOption::Quiet, "q", "quiet", nullptr},
    {CliOption::Verbose, "v", "verbose", nullptr},
    {CliOption::AcceptGap, nullptr, "accept-gap", nullptr},
    {CliOption::Restart, nullptr, "restart", nullptr},
    {CliOption::Recovery, nullptr, "recovery", "N"},
    {CliOption::Number, "n", "number", "N"},
    {CliOption::Filter, nullptr, "filter", "COMMAND"},
};

// Each row stands at its option's place, so that an option is found by its number.
constexpr bool formsInOrder()
{
    for (std::size_t n = 0; n < std::size(OptionForms); ++n) {
        if (std::size_t(OptionForms[n].option) != n)
            return false;
    }
    return true;
}
static_assert(formsInOrder());

bool isKnownShort(QChar letter, const QList<QCommandLineOption> &options)
{
    for (const QCommandLineOption &option : options) {
        if (option.names().contains(QString(letter)))
            return true;
    }
    return false;
}

// The argument that holds the unknown option, as it was typed: --name (up to
// its "="), or the whole of a bundle of short options (-dash.bin, not -d).
std::optional<QString> unknownAsTyped(const QString &name, const QStringList &arguments,
                                      const QList<QCommandLineOption> &options)
{
    for (qsizetype n = 1; n < arguments.size(); ++n) {
        const QString &argument = arguments.at(n);
        if (argument == QLatin1String("--"))
            break;
        if (argument.startsWith(QLatin1String("--"))) {
            if (argument.mid(2).section(QLatin1Char('='), 0, 0) == name)
                return argument.section(QLatin1Char('='), 0, 0);
            continue;
        }
        if (argument.size() < 2 || !argument.startsWith(QLatin1Char('-')))
            continue;
        // A bundle is read letter by letter up to the first that takes a value.
        for (qsizetype at = 1; at < argument.size(); ++at) {
            if (argument.mid(at, 1) == name && !isKnownShort(argument.at(at), options))
                return argument;
            if (!isKnownShort(argument.at(at), options))
                break;
        }
    }
    return std::nullopt;
}

// What the option parser found wrong, in the current language: an unknown
// option, an option without its value, or a switch given a value.
QString parseError(const QCommandLineParser &parser, const QList<QCommandLineOption> &options,
                   const QStringList &arguments)
{
    const auto dashed = [](const QString &name) {
        return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    };
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return Msg(658).arg(unknownAsTyped(unknown.constFirst(), arguments, options).value_or(dashed(unknown.constFirst())));
    // The parser stopped at an option that lacks its value (it can only be
    // the last argument) or at a switch written with "=".
    for (qsizetype n = 1; n < arguments.size(); ++n) {
        const QString &argument = arguments.at(n);
        if (argument == QLatin1String("--"))
            break;
        if (!argument.startsWith(QLatin1Char('-')))
            continue;
        QString name = argument.section(QLatin1Char('='), 0, 0);
        while (name.startsWith(QLatin1Char('-')))
            name.remove(0, 1);
        const bool valued = argument.contains(QLatin1Char('='));
        for (const QCommandLineOption &option : options) {
            if (!option.names().contains(name))
                continue;
            const bool takesValue = !option.valueName().isEmpty();
            if (takesValue && !valued && n == arguments.size() - 1)
                return Msg(659).arg(dashed(name));
            if (!takesValue && valued)
                return Msg(639).arg(dashed(name));
        }
    }
    return parser.errorText();
}


} // namespace

QString LongName(CliOption option)
{
    return QString::fromLatin1(OptionForms[std::size_t(option)].longName);
}

CliOptionLine::CliOptionLine()
{
    // Short options bundle as in every GNU tool: -qv is -q -v.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    for (const OptionForm &form : OptionForms) {
        // The long name last: the messages take it from there.
        QStringList names{QString::fromLatin1(form.longName)};
        if (form.shortName)
            names.prepend(QString::fromLatin1(form.shortName));
        const QString valueName = form.valueName ? QString::fromLatin1(form.valueName) : QString();
        m_options.append(QCommandLineOption(names, QString(), valueName));
    }
    m_parser.addOptions(m_options);
}

std::optional<QString> CliOptionLine::parse(const QStringList &arguments)
{
    if (m_parser.parse(arguments))
        return std::nullopt;
    return parseError(m_parser, m_options, arguments);
}

const QCommandLineOption &CliOptionLine::form(CliOption option) const
{
    return m_options.at(qsizetype(option));
}

bool CliOptionLine::isSet(CliOption option) const
{
    return m_parser.isSet(form(option));
}

QString CliOptionLine::value(CliOption option) const
{
    return m_parser.value(form(option));
}

qsizetype CliOptionLine::timesGiven(CliOption option) const
{
    return m_parser.values(form(option)).size();
}

bool CliOptionLine::isNamed(CliOption option, const QString &name) const
{
    return form(option).names().contains(name);
}

QString CliOptionLine::longName(const QString &name) const
{
    QString found = name;
    for (const QCommandLineOption &candidate : m_options) {
        if (candidate.names().contains(name))
            found = candidate.names().constLast();
    }
    return found;
}
