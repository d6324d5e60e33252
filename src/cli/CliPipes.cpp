// snabber-cli's pipes: a split that reads the big file from standard input
// (split -) and a join that writes it to standard output (--output -).

#include "cli/CliRunner.h"

#include "split/Convert.h"
#include "i18n/MessageTexts.h"
#include "split/PieceNames.h"
#include "split/PiecePlan.h"

#include <QDir>

#include <cstring>

namespace {

constexpr int OutputNotWrittenMessage = 700;

} // namespace

// The pieces go to --dir, else the working folder, named by --name. Each is
// of the size given (or of the free space) until the stream ends; the
// engine counts them. Leading zeros are as many as the most pieces need.
std::optional<int> CliRunner::planSplitOfInput(const CliRequest &request, const Options &options,
                                               Convert &job)
{
    job.BigStream = ::fileno(m_streams.input);
    job.BigSize = -1;
    job.PieceBase = JoinFolder(AbsolutePath(request.folder.isEmpty() ? QDir::currentPath() : request.folder),
                               request.name);
    job.PieceCount = 1;
    job.ResizePieceSizes(1);
    if (request.size)
        job.PieceSizes[1] = *request.size;
    job.Naming = NamingForSplit(options.ending, options.digits, MaxPieceCount);
    return std::nullopt;
}

// While standard input carries the file, the questions before each piece are
// answered on the terminal, when there is one; without it they are answered
// as when the input is no terminal.
CliRunner::TerminalInput CliRunner::answersFromTerminal(const CliRequest &request)
{
    if (!request.readsStandardInput())
        return TerminalInput(nullptr, std::fclose);
    TerminalInput terminal(std::fopen("/dev/tty", "re"), std::fclose);
    m_streams.input = terminal.get();
    m_streams.inputIsTerminal = terminal != nullptr;
    return terminal;
}

