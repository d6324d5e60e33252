#pragma once

#include <QString>

// The naming of pieces and the joining of folders and names.

inline const QString DefaultEnding = QStringLiteral(".Snabbed_");

// PieceBase + ending + j in decimal: Setup.exe.Snabbed_1, ..._10.
QString PieceName(const QString &pieceBase, const QString &ending, int j);

// The part of a path after its last separator (the whole path without one).
QString FileNamePart(const QString &path);

// Folder + separator + name; a folder that already ends in a separator (a root)
// gets none added.
QString JoinFolder(const QString &folder, const QString &name);

// The folder of a path: everything before its last separator, or the root
// itself ("/" for "/file").
QString FolderOf(const QString &path);
