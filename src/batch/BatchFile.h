#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

class QDateTime;

// The self-uniting batch file: a batch file for the Windows command
// interpreter that rebuilds the big file from its pieces with "copy/b" alone.
// It names files without folders and is run in the folder of the pieces.

struct BatchFileInput
{
    int pieceCount = 0;        // N; 1 or less gives a single copy of piece 1
    QString bigName;           // the big file's name without its folder
    QString pieceBaseName;     // the pieces' name without folder, ending and number
    QString ending;            // the piece-name ending in force now
    qint64 bigSize = 0;        // bytes, as the header and the last line show it
    bool deletePieces = false; // delete each piece once it has been appended
    QString createdAt;         // the date and time text of the header
};

// The lines of the batch file in the current language, without line ends.
// Empty when a name holds a character that cannot stand in a batch file
// without changing what it does (a double quote, a wildcard or a control
// character; no Windows file name can hold any of them).
QStringList BatchFileLines(const BatchFileInput &input);

// Writes the lines in Windows-1252, each followed by CR LF, replacing any file
// of that name. False, with no file left behind and an existing one untouched,
// when the file could not be written whole or a line has a character that
// Windows-1252 cannot hold.
bool WriteBatchFile(const QString &path, const QStringList &lines);

// The user's short date and long time of a moment, a blank between them.
QString BatchFileDateTime(const QDateTime &moment);
