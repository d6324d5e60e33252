#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// What one run of snabber-cli was asked to do. Options left out stay empty and
// are taken from the stored settings when the command runs.
struct CliRequest
{
    enum class Command { Split, Join, Verify, Repair, Batch, Catalogue, Help, Version };

    Command command = Command::Help;
    QString file;                    // split: the big file; join, verify, repair, batch: any piece of the series

    // split
    std::optional<qint64> size;      // every piece this large, the last one the rest
    std::optional<int> number;       // this many pieces of one size, the last one the rest
    bool freeSpace = false;          // size each piece by the free space instead
    QString folder;                  // where the pieces go (empty: the big file's folder)
    QString name;                    // the pieces' name before the ending (empty: the big file's)
    std::optional<int> digits;       // leading zeros to at least this many digits; 0 none
                                     // (empty: the stored choice, else none)
    bool deleteBig = false;
    QString filter;                  // each piece to this command's input (sh -c), $FILE its name
    // recovery files that rebuild any this many lost or damaged pieces
    // (empty: the stored choice, else none)
    std::optional<int> recovery;

    // join; batch
    QString output;                  // join: the file to rebuild (empty: the pieces' base path);
                                     // batch: the file to write (empty: SelfUnit.bat or .sh beside the pieces)
    bool deletePieces = false;
    std::optional<int> count;        // join: the pieces of a series spread over media
    bool shell = false;              // batch: a shell script instead of a batch file

    // both
    std::optional<QString> ending;
    std::optional<int> bufferLimit;
    std::optional<int> pauseMode;    // 0 always, 1 removable media only, 2 never
    bool yes = false;                // answer the media prompts Yes, and go on from an unchecked partial file
    bool acceptGap = false;          // join: restore the pieces before a gap
    bool restart = false;            // join: start again, replacing the partly rebuilt file
    bool force = false;              // replace an existing big file or earlier pieces
    // split: write the check file; join: use it (empty: the stored setting
    // when splitting, else yes)
    std::optional<bool> checkFile;

    // split, join, verify, batch: print nothing but failures
    bool quiet = false;
    // split, join: name each piece as it is written or read
    bool verbose = false;

    // split -: the big file is standard input
    bool readsStandardInput() const { return command == Command::Split && file == QLatin1String("-"); }
    // join --output -: the big file is standard output
    bool writesStandardOutput() const
    {
        return command == Command::Join && output == QLatin1String("-");
    }
};

// The command line of snabber-cli: reads the arguments into a CliRequest or
// says what is wrong with them. Knows nothing of files or settings, so that
// it can be checked on its own.
class CliArguments
{
public:
    CliArguments();

    // Reads the arguments, the program's name first. Returns false and sets
    // errorText() when they do not form a valid request.
    bool parse(const QStringList &arguments);

    const CliRequest &request() const { return m_request; }
    QString errorText() const { return m_error; }

    // The full --help text, in the current language.
    static QString helpText();
    // The line after an error in the arguments that points to --help.
    static QString tryHelpText();
    // The --version text.
    static QString versionText();

private:
    bool fail(const QString &text);

    CliRequest m_request;
    QString m_error;
};
