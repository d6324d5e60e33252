#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <memory>

// Two running SHA-256 sums, a first and a second, that may be given the
// same bytes in one pass (a split's whole-file sum and the sum of the piece
// the bytes belong to). On processors with SHA instructions the rounds of
// the two are interleaved: each round of a sum waits on the one before it,
// and the other sum's rounds fill those waits, so that one core takes both
// in little more than the time of one. Elsewhere each sum is OpenSSL's and
// both are taken one after the other.
//
// addFirst and addSecond may run at the same time on two threads (each
// touches its own sum only); addBoth and a result take what they touch
// alone.
class PairedSha256
{
public:
    PairedSha256();
    ~PairedSha256();
    PairedSha256(const PairedSha256 &) = delete;
    PairedSha256 &operator=(const PairedSha256 &) = delete;

    void addFirst(const char *data, qint64 size);
    void addSecond(const char *data, qint64 size);
    void addBoth(const char *data, qint64 size);
    // The 32-byte sum of everything the first (the second) was given since
    // the start or its last result; that sum then starts again.
    QByteArray firstResult();
    QByteArray secondResult();

    // Whether addBoth takes both sums in one pass on this processor.
    static bool interleaved();

private:
    struct Lane;
    std::unique_ptr<Lane> m_first;
    std::unique_ptr<Lane> m_second;
};
