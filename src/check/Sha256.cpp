#include "check/Sha256.h"

#include "join/PieceFile.h"

#include <QFile>

#include <unistd.h>

#include <openssl/evp.h>

#include <memory>
#include <new>

namespace {

// The digest's implementation, looked up once: a start from the name alone
// looks it up among the providers every time, which costs more than the sum
// of a small piece.
const EVP_MD *sha256()
{
    static const std::unique_ptr<EVP_MD, void (*)(EVP_MD *)> fetched(
        EVP_MD_fetch(nullptr, "SHA256", nullptr), EVP_MD_free);
    return fetched ? fetched.get() : EVP_sha256();
}

} // namespace

void Sha256::Free::operator()(evp_md_ctx_st *context) const
{
    EVP_MD_CTX_free(context);
}

Sha256::Sha256()
    : m_context(EVP_MD_CTX_new())
{
    if (!m_context || EVP_DigestInit_ex(m_context.get(), sha256(), nullptr) != 1)
        throw std::bad_alloc();
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256 &&) noexcept = default;
Sha256 &Sha256::operator=(Sha256 &&) noexcept = default;

void Sha256::add(const char *data, qint64 size)
{
    if (size > 0)
        EVP_DigestUpdate(m_context.get(), data, size_t(size));
}

void Sha256::restart()
{
    EVP_DigestInit_ex(m_context.get(), sha256(), nullptr);
}

QByteArray Sha256::result()
{
    QByteArray digest(DigestSize, Qt::Uninitialized);
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_context.get(), reinterpret_cast<unsigned char *>(digest.data()), &length);
    restart();
    return digest;
}

QByteArray Sha256::ofFile(const QString &path)
{
    const int fd = OpenRegularForReading(path);
    return fd < 0 ? QByteArray() : ofDescriptor(fd);
}

QByteArray Sha256::ofDescriptor(int fd)
{
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    constexpr qint64 BlockSize = 1 << 20;
    std::unique_ptr<char[]> block(new char[BlockSize]);
    Sha256 sum;
    for (;;) {
        const qint64 got = file.read(block.get(), BlockSize);
        if (got < 0)
            return {};
        if (got == 0)
            break;
        sum.add(block.get(), got);
    }
    return sum.result();
}
