/*
 * Tries slice sizes from large to small until a recovery file, with its headers, stays within the
 * size of the largest piece, then shares the recovery slices out among such files. PlanRecovery
 * stores the piece sizes and names first and then a trial slice size, from which the layout's
 * methods work out slice counts and description bytes afresh at each try. Those methods divide by
 * sliceSize, so it must be set and above zero before they are called. The volume path needs the
 * finished layout, because the digits in one name depend on all the volumes.
 */
#include "recovery/RecoveryPlan.h"

#include "recovery/Galois16.h"
#include "recovery/Par2Packets.h"

#include <algorithm>

namespace {

// More slices per piece make more recovery slices for the same pieces, and
// each costs a pass over every byte of the series as it is made.
constexpr int MostSlicesPerPiece = 256;

qint64 roundUp4(qint64 value)
{
    return (value + 3) / 4 * 4;
}

qint64 sliceCountFor(qint64 size, qint64 sliceSize)
{
    return (size + sliceSize - 1) / sliceSize;
}

int digitsOf(qint64 value)
{
    int digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

} // namespace

QByteArray RecoveryCreatorText()
{
    return QByteArrayLiteral("The File Snabber");
}

int RecoveryLayout::slicesOf(int file) const
{
    return int(sliceCountFor(fileSizes.at(file), sliceSize));
}

int RecoveryLayout::inputSlices() const
{
    int total = 0;
    for (int f = 0; f < fileSizes.size(); ++f)
        total += slicesOf(f);
    return total;
}

qint64 RecoveryLayout::largestFile() const
{
    return fileSizes.isEmpty() ? 0 : *std::max_element(fileSizes.begin(), fileSizes.end());
}

qint64 RecoveryLayout::descriptionBytes() const
{
    // The sums follow the PAR2 packet bodies, with names padded to a multiple of 4. The 20 bytes
    // for each slice are its MD5 and CRC-32, so the description grows as the slices get smaller.
    qint64 bytes = Par2::HeaderSize + 12 + 16 * fileSizes.size();
    for (int f = 0; f < fileSizes.size(); ++f) {
        bytes += Par2::HeaderSize + 56 + roundUp4(fileNames.at(f).size());
        bytes += Par2::HeaderSize + 16 + 20 * qint64(slicesOf(f));
    }
    bytes += Par2::HeaderSize + roundUp4(RecoveryCreatorText().size());
    return bytes;
}

qint64 RecoveryLayout::volumeBytes(const Volume &volume) const
{
    return volume.count * (Par2::RecoveryHeaderSize + sliceSize)
        + (descriptionInVolumes ? descriptionBytes() : 0);
}

std::optional<RecoveryLayout> PlanRecovery(const QList<qint64> &pieceSizes,
                                           const QList<QByteArray> &pieceNames, int lost)
{
    if (pieceSizes.isEmpty() || lost < 1 || pieceSizes.size() != pieceNames.size())
        return std::nullopt;
    RecoveryLayout layout;
    layout.fileSizes = pieceSizes;
    layout.fileNames = pieceNames;
    // The limit keeps counts.at(i) below within the list.
    layout.lost = std::min<int>(lost, int(pieceSizes.size()));
    const qint64 largest = layout.largestFile();
    if (*std::min_element(pieceSizes.begin(), pieceSizes.end()) <= 0)
        return std::nullopt;   // a file of no bytes has no slices
    for (bool withDescription : {true, false}) {
        layout.descriptionInVolumes = withDescription;
        // Fewer slices mean less work, so the first count that fits is taken.
        for (int k = 2; k <= MostSlicesPerPiece; ++k) {
            layout.sliceSize = roundUp4((largest + k - 1) / k);
            layout.slicesPerPiece = int(sliceCountFor(largest, layout.sliceSize));
            // Rounding can undo a cut: 20 bytes with k = 4 give 5, rounded up to 8, and so only 3
            // slices, as k = 3 did.
            if (layout.slicesPerPiece < k && k > 2)
                break;   // the slices no longer get smaller
            if (layout.inputSlices() > Galois16::MaximumSlices)
                break;   // more slices only make it worse
            const qint64 room = largest - (withDescription ? layout.descriptionBytes() : 0);
            // This is also below 1 when the description alone outgrows the piece; a smaller slice
            // may still fit.
            const qint64 perFile = room / (Par2::RecoveryHeaderSize + layout.sliceSize);
            if (perFile < 1)
                continue;
            QList<qint64> counts;
            for (int f = 0; f < pieceSizes.size(); ++f)
                counts.append(layout.slicesOf(f));
            // The worst loss is that of the pieces with most slices: counts of 4, 4 and 1 with
            // lost 2 need 8.
            std::sort(counts.begin(), counts.end(), std::greater<qint64>());
            qint64 needed = 0;
            for (int i = 0; i < layout.lost; ++i)
                needed += counts.at(i);
            if (needed > 65535)
                return std::nullopt;
            layout.recoverySlices = int(needed);
            layout.volumes.clear();
            // With needed 8 and perFile 3 the volumes start at 0, 3 and 6 and hold 3, 3 and 2.
            for (qint64 first = 0; first < needed; first += perFile)
                layout.volumes.append({quint32(first), int(std::min(perFile, needed - first))});
            return layout;
        }
    }
    return std::nullopt;
}

QString RecoveryIndexPath(const QString &base)
{
    return base + QStringLiteral(".par2");
}

QString RecoveryVolumePath(const QString &base, const RecoveryLayout &layout,
                           const RecoveryLayout::Volume &volume)
{
    qint64 firstMost = 0;
    int countMost = 0;
    for (const RecoveryLayout::Volume &v : layout.volumes) {
        firstMost = std::max<qint64>(firstMost, v.firstExponent);
        countMost = std::max(countMost, v.count);
    }
    const int firstDigits = std::max(2, digitsOf(firstMost));
    const int countDigits = std::max(2, digitsOf(countMost));
    // The numbers are filled in before base is put in front, so a percent sign in base stays
    // untouched.
    return base + QStringLiteral(".vol%1+%2.par2")
        .arg(qint64(volume.firstExponent), firstDigits, 10, QLatin1Char('0'))
        .arg(volume.count, countDigits, 10, QLatin1Char('0'));
}
