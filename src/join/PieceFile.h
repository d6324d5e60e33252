#pragma once

#include <QString>

// Opening a file of a series (a piece, its check file) outside a transfer,
// so that nothing can block: a FIFO under a piece's name would otherwise
// wait in open() for a writer that never comes. And what to say when a
// chosen file cannot be used at all.

// What lies under a file's name.
enum class FileEntry {
    Absent,       // nothing, not even a link
    Regular,      // a regular file, or a link to one
    NotRegular,   // a link that points nowhere, a folder, a FIFO, a socket, a device
};

// Looks the name up without opening it.
FileEntry FileEntryAt(const QString &path);

// Opens a regular file for reading, close-on-exec, without blocking: the
// descriptor, or -1 when the name holds no regular file (entry says what it
// holds) or it cannot be opened (entry is Regular then).
int OpenRegularForReading(const QString &path, FileEntry *entry = nullptr);

// Whether the name of a file the user chose cannot be used by this program:
// its bytes are not valid in the file system's encoding (UTF-8), so the
// name the program holds does not lead back to the file.
bool NameCannotBeUsed(const QString &path);

// The message for a chosen file that cannot be opened: that its name cannot
// be used, or that it is missing.
QString ChosenFileMissingText(const QString &path);
