#pragma once

#include <QFile>
#include <QString>
#include <QTest>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Things that can lie under a piece's name without being a regular file, as
// one table for the tests of counting, joining, verifying and the
// self-uniting file. Each replaces a piece that was there.
namespace OddPieces {

enum Kind { DanglingLink, Fifo, Socket, Folder, Device };

inline void addColumn()
{
    QTest::addColumn<int>("kind");
}

inline void addRows()
{
    QTest::newRow("link that points nowhere") << int(DanglingLink);
    QTest::newRow("FIFO") << int(Fifo);
    QTest::newRow("socket") << int(Socket);
    QTest::newRow("folder") << int(Folder);
    // A link to a device needs no rights that a device node would.
    QTest::newRow("device") << int(Device);
}

// Puts the thing in place of the file at path (removed first). A socket
// stays a socket in the folder after its descriptor is closed.
inline bool make(int kind, const QString &path)
{
    QFile::remove(path);
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case DanglingLink:
        return ::symlink((name + ".gone").constData(), name.constData()) == 0;
    case Fifo:
        return ::mkfifo(name.constData(), 0600) == 0;
    case Socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (size_t(name.size()) >= sizeof(address.sun_path))
            return false;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        if (fd >= 0)
            ::close(fd);
        return bound;
    }
    case Folder:
        return ::mkdir(name.constData(), 0700) == 0;
    case Device:
        return ::symlink("/dev/zero", name.constData()) == 0;
    }
    return false;
}

} // namespace OddPieces
