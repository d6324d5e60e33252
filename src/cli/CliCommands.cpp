#include "cli/CliRunner.h"
#include "jobs/VerifyJob.h"

#include "batch/BatchFile.h"
#include "i18n/Help.h"
#include "jobs/JoinRepair.h"
#include "i18n/MessageTexts.h"
#include "jobs/PartialFiles.h"
#include "split/PieceNames.h"
#include "recovery/RecoveryPlan.h"
#include "recovery/SeriesRecovery.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

// The commands that rebuild nothing: the self-uniting file, the check of a
// series against its check file, and the catalogue's table.

namespace {

// Message numbers of the catalogue used here.
constexpr int NumberOfFilesMessage = 68;
constexpr int SelfUnitingWrittenMessage = 255;
constexpr int NotAPieceMessage = 437;
constexpr int NoEndingInNameMessage = 438;
constexpr int NotWrittenMessage = 439;
constexpr int NoBigNameMessage = 809;
constexpr int NoRecoveryFilesMessage = 550;
constexpr int AllWholeMessage = 555;

// verify: damaged pieces that the recovery files can rebuild.
constexpr int RepairableStatus = 3;

} // namespace

// The self-uniting file for a series found as join finds it.
int CliRunner::batch(const CliRequest &request, const Options &options)
{
    const std::optional<CliSeries> found = seriesLocator(request, options).counted();
    if (!found)
        return 1;
    const QString &pieceBase = found->pieceBase;
    const SeriesCount &series = found->count;
    if (found->needsName)
        return reportFailure(Msg(NoBigNameMessage) + PieceName(pieceBase, found->naming, 1));

    BatchFileInput input;
    input.pieceCount = series.count();
    input.bigName = FileNamePart(pieceBase);
    input.pieceBaseName = input.bigName;
    input.naming = found->naming;
    input.bigSize = series.total;
    input.deletePieces = request.deletePieces;
    input.createdAt = BatchFileDateTime(QDateTime::currentDateTime());

    const QString folder = FolderOf(pieceBase);
    const bool shell = request.shell
                       || (!request.output.isEmpty() && SelfUnitingKindOf(request.output) == SelfUnitingKind::Shell);
    const QString path = request.output.isEmpty()
                             ? JoinFolder(folder, SelfUnitingFileName(shell ? SelfUnitingKind::Shell : SelfUnitingKind::Batch))
                             : AbsolutePath(request.output);
    const SelfUnitingOutcome outcome =
        WriteSelfUnitingFile(path, shell ? SelfUnitingKind::Shell : SelfUnitingKind::Batch, input, folder, pieceBase);
    if (!outcome.refusal.isEmpty()) {
        print(m_streams.messages, outcome.refusal);
        return 1;
    }
    if (!outcome.written) {
        print(m_streams.messages, Msg(NotWrittenMessage) + path);
        return 1;
    }
    print(m_streams.output, Msg(SelfUnitingWrittenMessage));
    print(m_streams.output, Msg(NumberOfFilesMessage) + QString::number(input.pieceCount));
    print(m_streams.output, path);
    return 0;
}

ChosenSeries CliRunner::seriesOf(const QString &piece, const QString &ending)
{
    const ChosenSeries located = LocateNamedSeries(piece, ending);
    if (located.pieceBase.isEmpty())
        sayNotAPiece(piece, ending);
    return located;
}

void CliRunner::sayNotAPiece(const QString &piece, const QString &ending)
{
    print(m_streams.messages, Msg(NotAPieceMessage) + piece);
    print(m_streams.messages, Msg(NoEndingInNameMessage) + ending);
}

int CliRunner::verify(const CliRequest &request, const Options &options)
{
    const ChosenSeries located = seriesOf(AbsolutePath(request.file), options.ending);
    if (located.pieceBase.isEmpty())
        return 1;
    const VerifyReport report = VerifyChosenSeries(located, !m_quiet);
    if (!report.partials.isEmpty())
        print(m_streams.messages, report.partials.join(QLatin1Char('\n')));
    const RepairVerdict &repair = report.repair;
    const auto repairStatus = [&] {
        if (!repair.damaged)
            return 0;
        print(m_streams.output, repair.text);
        return repair.repairable ? RepairableStatus : 1;
    };
    if (!report.checkFilePresent && repair.present)
        return repairStatus();
    if (!report.problem.isEmpty())
        return reportFailure(report.problem);
    for (const VerifyReport::Piece &piece : report.pieces) {
        // As sha256sum --quiet does, quiet leaves out the pieces that are ok.
        if (!piece.ok || !m_quiet)
            m_output.write(piece.path + QStringLiteral(": ") + piece.verdict + QLatin1Char('\n'));
    }
    if (report.allOk())
        return 0;
    const int status = repair.present ? repairStatus() : 1;
    return status == 0 ? 1 : status;
}

// The missing or damaged pieces rebuilt from the recovery files, in place.
int CliRunner::repair(const CliRequest &request, const Options &options)
{
    const ChosenSeries located = seriesOf(AbsolutePath(request.file), options.ending);
    if (located.pieceBase.isEmpty())
        return 1;
    const JoinRepairOutcome outcome = RepairBeforeJoin(located.pieceBase, located.naming, true);
    if (!outcome.present)
        return reportFailure(Msg(NoRecoveryFilesMessage)
                             + RecoveryIndexPath(RecoveryBase(located.pieceBase, located.naming)));
    if (!outcome.refusal.isEmpty())
        return reportFailure(outcome.refusal);
    if (!m_quiet)
        print(m_streams.output, outcome.rebuilt.isEmpty() ? Msg(AllWholeMessage) : outcome.note);
    return 0;
}

bool CliRunner::repairBeforeJoin(const CliRequest &request, const Options &options)
{
    const ChosenSeries located = LocateNamedSeries(AbsolutePath(request.file), options.ending);
    // Pieces on media that are asked for one by one are not at hand here.
    if (located.pieceBase.isEmpty() || CountIsGiven(PauseModeFrom(options.pauseMode), located.pieceBase))
        return true;
    const JoinRepairOutcome outcome = RepairBeforeJoin(located.pieceBase, located.naming, options.checkFile);
    if (!outcome.refusal.isEmpty()) {
        reportFailure(outcome.refusal);
        return false;
    }
    if (!outcome.note.isEmpty() && !request.quiet)
        print(m_streams.messages, outcome.note);
    return true;
}

int CliRunner::catalogue()
{
    print(m_streams.output, QStringLiteral("number\tEnglish\tSwedish\tGerman"));
    for (int n = 0; n < CatalogueColumns; ++n) {
        if (!IsCatalogueEntry(n))
            continue;
        QString line = QString::number(n);
        for (int language = 0; language < CatalogueLanguages; ++language)
            line += QLatin1Char('\t') + EscapeCatalogueText(MsgIn(language, n));
        print(m_streams.output, line);
    }
    return 0;
}
