#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <memory>

struct evp_md_ctx_st;

// One running SHA-256 sum on OpenSSL's digest, which uses the processor's
// SHA instructions where there are any.
class Sha256
{
public:
    static constexpr int DigestSize = 32;

    Sha256();
    ~Sha256();
    Sha256(Sha256 &&) noexcept;
    Sha256 &operator=(Sha256 &&) noexcept;

    void add(const char *data, qint64 size);
    // Forgets what was added: the sum starts again.
    void restart();
    // The 32-byte sum of everything added since the start or the last
    // result; the sum then starts again.
    QByteArray result();

    // The sum of a whole file, read in large blocks; empty when it cannot be
    // read or is no regular file (opened without waiting, so a FIFO gives
    // empty at once).
    static QByteArray ofFile(const QString &path);
    // The same from the start of an open file, which it closes.
    static QByteArray ofDescriptor(int fd);

private:
    struct Free
    {
        void operator()(evp_md_ctx_st *context) const;
    };
    std::unique_ptr<evp_md_ctx_st, Free> m_context;
};
