#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>

// The packets of a PAR2 2.0 set (the Parity Volume Set format) and the
// sums they are made of. Every packet is a 64-byte header (the magic
// "PAR2\0PKT", the packet's length, the MD5 of everything after that sum,
// the set's ID, the packet's type) and a body whose length is a multiple of
// 4; numbers are little-endian. Digests are 16-byte QByteArrays.
namespace Par2 {

constexpr qint64 HeaderSize = 64;
constexpr qint64 RecoveryHeaderSize = HeaderSize + 4;   // and the exponent
extern const char Magic[8];

enum class PacketType { Main, FileDescription, SliceChecksums, RecoverySlice, Creator, Unknown };
// The 16 bytes that name a type in the header.
QByteArray typeBytes(PacketType type);
PacketType typeOf(const QByteArray &bytes);

// MD5 in pieces.
class Md5
{
public:
    Md5();
    ~Md5();
    Md5(const Md5 &) = delete;
    Md5 &operator=(const Md5 &) = delete;
    void add(const void *data, qint64 size);
    // The digest of what was added; starts again.
    QByteArray take();

private:
    struct State;
    std::unique_ptr<State> m_state;
};
QByteArray md5Of(const QByteArray &bytes);

// CRC-32 (zlib's) of bytes, continuing crc.
quint32 crc32Of(const void *data, qint64 size, quint32 crc = 0);

// A whole packet: header and body.
QByteArray packet(PacketType type, const QByteArray &setId, const QByteArray &body);
// The header of a recovery slice packet, up to its data: the packet's MD5
// covers the data too, so the caller adds it with dataMd5 (an Md5 that was
// given the set ID, the type, the exponent and the data, in that order;
// see recoveryDigestStart).
QByteArray recoveryHeader(const QByteArray &setId, quint32 exponent, qint64 sliceSize,
                          const QByteArray &packetMd5);
// The bytes a recovery slice packet's MD5 starts with, before its data.
QByteArray recoveryDigestStart(const QByteArray &setId, quint32 exponent);

// A file of the set as its description packet has it.
struct FileEntry
{
    QByteArray id;        // MD5 of md5Of16k, the length and the name
    QByteArray md5;       // of the whole file
    QByteArray md5Of16k;  // of its first 16 KiB (the whole file when shorter)
    quint64 length = 0;
    QByteArray name;      // as the set names it: no folder, UTF-8
};
QByteArray fileIdOf(const QByteArray &md5Of16k, quint64 length, const QByteArray &name);

// One input slice's sums: MD5 and CRC-32 of the slice, a last slice of a
// file taken with zeros to the slice size.
struct SliceSum
{
    QByteArray md5;
    quint32 crc = 0;
};

// Whether ID a sorts before b in the main packet.
bool idBefore(const QByteArray &a, const QByteArray &b);

// Bodies. The main packet lists the files sorted by their IDs, the order of
// the input slices in the code.
QByteArray mainBody(quint64 sliceSize, QList<QByteArray> fileIds);
QByteArray fileDescriptionBody(const FileEntry &file);
QByteArray sliceChecksumBody(const QByteArray &fileId, const QList<SliceSum> &sums);
QByteArray creatorBody(const QByteArray &creator);

// The set's ID: the MD5 of the main packet's body.
inline QByteArray setIdOf(const QByteArray &mainPacketBody) { return md5Of(mainPacketBody); }

// Little-endian numbers in a body.
quint32 readU32(const char *at);
quint64 readU64(const char *at);
void appendU32(QByteArray &to, quint32 value);
void appendU64(QByteArray &to, quint64 value);

} // namespace Par2
