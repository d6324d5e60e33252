#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "split/PieceNames.h"

#include <optional>

// The check file of a series: a text file beside the pieces in the format of
// sha256sum ("<64 hex digits>  <name>", LF, UTF-8), one line per piece in
// number order and a last line for the big file, so that `sha256sum -c` or
// `shasum -a 256 -c` checks the pieces without this program.

struct CheckEntry
{
    QByteArray sum;   // 32 bytes
    QString name;     // a file name, without folder
};

// PieceBase + the ending without its trailing underscores + ".sha256"; the
// ending as it is when it holds nothing but underscores.
// Setup.exe with ".Snabbed_" gives Setup.exe.Snabbed.sha256. Other tools'
// series: PieceBase + ".sha256".
QString CheckFilePath(const QString &pieceBase, const PieceNaming &naming);

// The file's text. A name holding a backslash or a line break is written as
// sha256sum writes it: the line starts with a backslash and the name has
// them as \\, \n and \r.
QByteArray FormatCheckFile(const QList<CheckEntry> &entries);

// The entries of a check file's text; nullopt when a line is not in the
// format. Blank lines are passed over; CR LF line ends and the binary
// marker "*" before a name are accepted.
std::optional<QList<CheckEntry>> ParseCheckFile(const QByteArray &text);

// The pieces' sums of one series read from its check file: sums[j] is the
// sum of piece j, 1..count(); sums[0] is unused.
struct CheckList
{
    QList<QByteArray> sums;
    int count() const { return sums.isEmpty() ? 0 : int(sums.size()) - 1; }
};

// The pieces of the series among the entries: those named like its pieces
// (name part of pieceBase + ending + number). nullopt unless they are
// exactly pieces 1 to N, each once, with N at least 1.
std::optional<CheckList> PiecesOfSeries(const QList<CheckEntry> &entries,
                                        const QString &pieceBase, const PieceNaming &naming);

// Writes the file whole or not at all (a temporary file renamed into place,
// flushed to the disk first). False when it could not be written; then any
// file of that name is left as it was.
bool WriteCheckFile(const QString &path, const QByteArray &text);

// Lower-case hexadecimal digits of a sum.
QByteArray HexOf(const QByteArray &sum);
