#include "batch/BatchFile.h"

#include "check/CheckFile.h"
#include "i18n/MessageTexts.h"
#include "split/PieceNames.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr int ReplacesANeededFileMessage = 353;

// A path as the chosen file is compared with the files it must not replace:
// the path itself, and for a file that exists, where it really lies.
struct Place
{
    explicit Place(const QString &path)
        : clean(QDir::cleanPath(QFileInfo(path).absoluteFilePath())),
          canonical(QFileInfo(path).canonicalFilePath())
    {
    }
    bool operator==(const Place &other) const
    {
        return clean == other.clean || (!canonical.isEmpty() && canonical == other.canonical);
    }
    QString clean;
    QString canonical;   // empty when the file does not exist
};

} // namespace

SelfUnitingOutcome WriteSelfUnitingFile(const QString &path, SelfUnitingKind kind,
                                        const BatchFileInput &input, const QString &piecesFolder,
                                        const QString &bigPath)
{
    SelfUnitingOutcome outcome;
    outcome.refusal = kind == SelfUnitingKind::Batch ? BatchFileRefusal(input) : ShellScriptRefusal(input);
    if (!outcome.refusal.isEmpty())
        return outcome;

    // The file must not take the place of the big file, of the file it is to
    // rebuild, of a piece, or of the series' check file.
    QStringList needed = {bigPath, JoinFolder(piecesFolder, input.bigName),
                          CheckFilePath(JoinFolder(piecesFolder, input.pieceBaseName), input.naming)};
    for (int i = 1; i <= input.pieces(); ++i)
        needed << JoinFolder(piecesFolder, input.pieceName(i));
    const Place target(path);
    for (const QString &file : needed) {
        if (Place(file) == target) {
            outcome.refusal = Msg(ReplacesANeededFileMessage) + QDir::toNativeSeparators(path);
            return outcome;
        }
    }

    outcome.written = kind == SelfUnitingKind::Batch ? WriteBatchFile(path, BatchFileLines(input))
                                                     : WriteShellScript(path, ShellScriptLines(input));
    return outcome;
}
