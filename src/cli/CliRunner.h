#pragma once

#include "cli/CliArguments.h"
#include "jobs/SplitJob.h"
#include "jobs/JoinJob.h"
#include "cli/CliSeries.h"
#include "jobs/JobOutcome.h"
#include "jobs/JobQuestions.h"
#include "cli/CliStream.h"
#include "split/Convert.h"
#include "cli/TerminalUi.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <optional>

// Carries out one request of snabber-cli on the program's own engine: reads
// the stored options, fills the catalogue, prepares the job as the window
// program would (plan or series), runs the transfer and reports its outcome
// in the catalogue's words. Writes no setting. Results go to the output
// stream, failures and questions to the message stream.
class CliRunner
{
public:
    struct Streams
    {
        std::FILE *input = stdin;
        std::FILE *output = stdout;
        std::FILE *messages = stderr;
        bool inputIsTerminal = false;
        bool messagesAreTerminal = false;
        int messagesWidth = 80;       // the terminal's columns
        // The descriptor was not open when the program started (see CliStream).
        bool outputClosed = false;
        bool messagesClosed = false;
    };

    explicit CliRunner(const Streams &streams);

    // The exit status: 0 success, 1 failure, also when the output or the
    // messages could not be written.
    int run(const CliRequest &request);

private:
    struct Options
    {
        QString ending;
        int digits = 0;         // split: leading zeros to at least this many digits; 0 none
        int bufferLimit = 100000;
        int pauseMode = 1;
        QStringList replaced;   // stored values that could not be used
        bool checkFile = true;
        int recovery = 0;       // split: recovery files for this many lost pieces
    };

    int runCommand(const CliRequest &request);
    Options readOptions(const CliRequest &request) const;
    TerminalUi::Answers answersFor(const CliRequest &request) const;
    // The engine's screen for a split or join of that job.
    TerminalUi terminalUi(const CliRequest &request, const Convert &job);
    int split(const CliRequest &request, const Options &options);
    std::optional<int> planSplit(const CliRequest &request, const Options &options, Convert &job);
    // split --filter (CliFilter.cpp): each piece to a run of the command.
    int splitThroughFilter(const CliRequest &request, const Options &options, Convert &job);
    // The pipes (CliPipes.cpp): a split of standard input, the terminal that
    // answers its questions meanwhile, and what a join into standard output
    // says when that refuses the bytes.
    std::optional<int> planSplitOfInput(const CliRequest &request, const Options &options, Convert &job);
    using TerminalInput = std::unique_ptr<std::FILE, int (*)(std::FILE *)>;
    TerminalInput answersFromTerminal(const CliRequest &request);
    static TransferOptions transferOptions(const CliRequest &request, const Options &options,
                                           const PieceNaming &naming);
    bool answerBeforeWriting(const CliRequest &request, const JobQuestion &question);
    int join(const CliRequest &request, const Options &options);
    int batch(const CliRequest &request, const Options &options);
    // Finds the series of the piece the request names, reporting here why not.
    CliSeriesLocator seriesLocator(const CliRequest &request, const Options &options);
    int verify(const CliRequest &request, const Options &options);
    int repair(const CliRequest &request, const Options &options);
    // Before a join: the pieces rebuilt from the series' recovery files
    // where they are missing or damaged. False when the join must not start
    // (reported).
    bool repairBeforeJoin(const CliRequest &request, const Options &options);
    // The series that piece belongs to; an empty base (after saying why)
    // when its name is not that of a piece.
    ChosenSeries seriesOf(const QString &piece, const QString &ending);
    void sayNotAPiece(const QString &piece, const QString &ending);
    int catalogue();
    // The outcome in the job's own words: done on the output, a failure as an
    // abnormal end; what was left behind follows. Returns the exit status.
    int reportOutcome(const JobOutcome &outcome);
    int reportFailure(const QString &text);
    // Writes one line to the output or the message stream; with --quiet
    // nothing goes to the output.
    void print(std::FILE *stream, const QString &line);
    // Ends the run: a failed write to either stream makes the status 1, and
    // one to the output is said on the message stream.
    int endOfOutput(int status);

    Streams m_streams;
    CliStream m_output;
    CliStream m_messages;
    bool m_quiet = false;
    bool m_outputIsData = false;   // join --output -: the output carries the file
};

// A path as the commands name it: absolute, clean, with native separators.
QString AbsolutePath(const QString &path);

// A catalogue text on one line: backslash, tab, CR and LF written as \\, \t, \r, \n.
QString EscapeCatalogueText(const QString &text);

struct JobQuestion;
// The sizes a question before replacing a file names: the file there, and
// the one the series makes when it is known.
QString ReplacedSizesText(const JobQuestion &question);
