#pragma once

#include <QLocale>
#include "split/PieceNames.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <sys/types.h>

class QDateTime;

// The self-uniting files: a batch file for the Windows command interpreter
// that rebuilds the big file from its pieces with "copy/b" alone, and a
// POSIX shell script that does the same with "cat". Both name files without
// folders and are run in the folder of the pieces. Each checks that every
// piece is there before it copies, checks the rebuilt file's size afterwards,
// and only then says that the file is restored and deletes pieces; otherwise
// it says that the file could not be restored, keeps every piece and ends
// with a non-zero status.

struct BatchFileInput
{
    int pieceCount = 0;        // N; 1 or less gives a single copy of piece 1
    QString bigName;           // the big file's name without its folder
    QString pieceBaseName;     // the pieces' name without folder, ending and number
    PieceNaming naming;        // how the pieces are named: the ending in force now
    qint64 bigSize = 0;        // bytes, as the header and the size check show it
    bool deletePieces = false; // delete the pieces once the rebuilt file is checked
    QString createdAt;         // the date and time text of the header

    int pieces() const { return pieceCount < 1 ? 1 : pieceCount; }
    QString pieceName(int i) const;
};

enum class SelfUnitingKind { Batch, Shell };

// A path ending in ".sh" (any case) names a shell script, any other a batch file.
SelfUnitingKind SelfUnitingKindOf(const QString &path);
// The name the self-uniting file of that kind gets beside the pieces unless
// another is chosen: SelfUnit.bat, SelfUnit.sh.
QString SelfUnitingFileName(SelfUnitingKind kind);

// Why the file cannot be written for these names, in the current language;
// empty when it can. A batch file refuses a name that Windows cannot hold as
// one file name in one folder and a name outside the code page the batch
// file is written in; both refuse a big file that bears a piece's name.
QString BatchFileRefusal(const BatchFileInput &input);
QString ShellScriptRefusal(const BatchFileInput &input);

// The lines in the current language, without line ends; empty when the file
// is refused.
QStringList BatchFileLines(const BatchFileInput &input);
QStringList ShellScriptLines(const BatchFileInput &input);

// Writes the batch file in code page 850 with CR LF after every line, or the
// shell script in UTF-8 with LF and the executable bits, replacing any file of
// that name. False, with no file left behind and an existing one untouched,
// when it could not be written whole or a line holds a character that the
// encoding cannot hold.
bool WriteBatchFile(const QString &path, const QStringList &lines);
bool WriteShellScript(const QString &path, const QStringList &lines);

// Writes the bytes into a new file (mode less the umask), which replaces
// whatever lies under that name (a link itself, never what it points to)
// only once they are all written; false, with nothing left behind, when
// that fails.
bool WriteWholeFile(const QString &path, const QByteArray &bytes, mode_t mode = 0666);

// Why Windows cannot hold this as one file name in one folder, in the current
// language; empty when it can.
QString WindowsNameRefusal(const QString &name);

// Whether every character has a place in code page 850.
bool FitsCodePage850(const QString &text);
// The text in code page 850; characters without a place become "?".
QByteArray ToCodePage850(const QString &text);

// The short date and long time of a moment in a locale (by default that of
// the current language, as the file's words are), a blank between them, and
// no time zone.
QString BatchFileDateTime(const QDateTime &moment);
QString BatchFileDateTime(const QDateTime &moment, const QLocale &locale);

// Writes the self-uniting file of the given kind, unless it is refused or would replace one of the files it needs (the big file, the
// rebuilt file's place beside the pieces, a piece, the check file): the outcome and, for a
// refusal, its reason in the current language.
struct SelfUnitingOutcome
{
    bool written = false;
    QString refusal;   // empty: written, or not written for want of room or access
};
SelfUnitingOutcome WriteSelfUnitingFile(const QString &path, SelfUnitingKind kind,
                                        const BatchFileInput &input, const QString &piecesFolder,
                                        const QString &bigPath);
