/*
 * Builds the byte strings of PAR2 packets and the sums that go into them. The bodies are put
 * together first, and packet() then sets the header with its MD5 before a body. The IDs fix the
 * order of work: a file's ID comes from its start, length and name, the main body lists those IDs,
 * and the set ID in the headers is the MD5 of that main body.
 */
#include "recovery/Par2Packets.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace Par2 {

const char Magic[8] = {'P', 'A', 'R', '2', '\0', 'P', 'K', 'T'};

namespace {

// In the order of PacketType, whose values index this table; Unknown has no entry. The names hold
// zero bytes, so they are copied and compared by their 16 bytes and not as C strings.
const char *const TypeNames[] = {
    "PAR 2.0\0Main\0\0\0\0",
    "PAR 2.0\0FileDesc",
    "PAR 2.0\0IFSC\0\0\0\0",
    "PAR 2.0\0RecvSlic",
    "PAR 2.0\0Creator\0",
};

// Adds up to three zeros: 5 bytes become 8, and 8 stay 8.
QByteArray padded(QByteArray bytes)
{
    while (bytes.size() % 4 != 0)
        bytes.append('\0');
    return bytes;
}

} // namespace

// IDs are numbers like every other in the format: 16-byte little-endian,
// so the last byte is the most significant.
bool idBefore(const QByteArray &a, const QByteArray &b)
{
    // Both IDs must have 16 bytes. The comparison is unsigned, as a plain char may be signed and
    // would sort 0x80 before 0x7F.
    for (int i = 15; i >= 0; --i) {
        if (a.at(i) != b.at(i))
            return quint8(a.at(i)) < quint8(b.at(i));
    }
    return false;
}

QByteArray typeBytes(PacketType type)
{
    if (type == PacketType::Unknown)
        return QByteArray(16, '\0');
    return QByteArray(TypeNames[int(type)], 16);
}

PacketType typeOf(const QByteArray &bytes)
{
    for (int t = 0; t < int(PacketType::Unknown); ++t) {
        if (bytes.size() == 16 && std::memcmp(bytes.constData(), TypeNames[t], 16) == 0)
            return PacketType(t);
    }
    return PacketType::Unknown;
}

struct Md5::State
{
    EVP_MD_CTX *context = nullptr;
};

Md5::Md5()
    : m_state(std::make_unique<State>())
{
    m_state->context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(m_state->context, EVP_md5(), nullptr);
}

Md5::~Md5()
{
    EVP_MD_CTX_free(m_state->context);
}

void Md5::add(const void *data, qint64 size)
{
    if (size > 0)
        EVP_DigestUpdate(m_state->context, data, size_t(size));
}

QByteArray Md5::take()
{
    QByteArray digest(16, '\0');
    unsigned int length = 16;
    EVP_DigestFinal_ex(m_state->context, reinterpret_cast<unsigned char *>(digest.data()), &length);
    // Starting the context again here lets one Md5 serve many digests in turn.
    EVP_DigestInit_ex(m_state->context, EVP_md5(), nullptr);
    return digest;
}

QByteArray md5Of(const QByteArray &bytes)
{
    Md5 md5;
    md5.add(bytes.constData(), bytes.size());
    return md5.take();
}

quint32 crc32Of(const void *data, qint64 size, quint32 crc)
{
    const auto *bytes = static_cast<const Bytef *>(data);
    while (size > 0) {
        // zlib takes the length as a uInt, so a longer run goes in steps of at most 1 GiB, each
        // continuing the last one's sum.
        const uInt step = uInt(std::min<qint64>(size, qint64(1) << 30));
        crc = quint32(::crc32(crc, bytes, step));
        bytes += step;
        size -= step;
    }
    return crc;
}

quint32 readU32(const char *at)
{
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | quint8(at[i]);
    return value;
}

quint64 readU64(const char *at)
{
    quint64 value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | quint8(at[i]);
    return value;
}

void appendU32(QByteArray &to, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        to.append(char((value >> (8 * i)) & 0xFF));
}

void appendU64(QByteArray &to, quint64 value)
{
    for (int i = 0; i < 8; ++i)
        to.append(char((value >> (8 * i)) & 0xFF));
}

QByteArray packet(PacketType type, const QByteArray &setId, const QByteArray &body)
{
    // The MD5 covers the set ID, the type and the body, but not the magic, the length or itself.
    // The body must come already padded to a multiple of 4.
    QByteArray hashed = setId + typeBytes(type) + body;
    QByteArray whole(Magic, 8);
    appendU64(whole, quint64(HeaderSize + body.size()));
    whole += md5Of(hashed);
    whole += hashed;
    return whole;
}

QByteArray recoveryDigestStart(const QByteArray &setId, quint32 exponent)
{
    QByteArray start = setId + typeBytes(PacketType::RecoverySlice);
    appendU32(start, exponent);
    return start;
}

QByteArray recoveryHeader(const QByteArray &setId, quint32 exponent, qint64 sliceSize,
                          const QByteArray &packetMd5)
{
    QByteArray header(Magic, 8);
    // The length counts the slice's data too, although the header returned here ends before it: 68
    // bytes plus the slice size.
    appendU64(header, quint64(RecoveryHeaderSize + sliceSize));
    header += packetMd5;
    header += recoveryDigestStart(setId, exponent);
    return header;
}

QByteArray fileIdOf(const QByteArray &md5Of16k, quint64 length, const QByteArray &name)
{
    QByteArray bytes = md5Of16k;
    appendU64(bytes, length);
    // The name goes in without padding. The description body pads it, so an ID made from the
    // padded name would differ.
    bytes += name;
    return md5Of(bytes);
}

QByteArray mainBody(quint64 sliceSize, QList<QByteArray> fileIds)
{
    // The list was passed by value, so sorting leaves the caller's order as it was.
    std::sort(fileIds.begin(), fileIds.end(), idBefore);
    QByteArray body;
    appendU64(body, sliceSize);
    appendU32(body, quint32(fileIds.size()));
    for (const QByteArray &id : fileIds)
        body += id;
    return body;
}

QByteArray fileDescriptionBody(const FileEntry &file)
{
    QByteArray body = file.id + file.md5 + file.md5Of16k;
    appendU64(body, file.length);
    body += padded(file.name);
    return body;
}

QByteArray sliceChecksumBody(const QByteArray &fileId, const QList<SliceSum> &sums)
{
    QByteArray body = fileId;
    body.reserve(16 + 20 * sums.size());
    for (const SliceSum &sum : sums) {
        body += sum.md5;
        appendU32(body, sum.crc);
    }
    return body;
}

QByteArray creatorBody(const QByteArray &creator)
{
    return padded(creator);
}

} // namespace Par2
