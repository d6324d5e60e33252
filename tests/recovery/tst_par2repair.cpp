/*
 * Makes a recovery set for four small pieces, harms or leaves out some of them, and checks that
 * the set reports the loss correctly and rebuilds the exact bytes. The sets come from the
 * project's own creator or from the par2 tool, so reading is tested against a foreign writer too.
 * Both tests follow one path: make the set, read it back, check the files against it, hand
 * RebuildFiles a target for each damaged file, and compare the outcome with freshly generated
 * bytes. Where too little recovery data is left, the targets have to stay untouched.
 */
#include "base/FileOps.h"
#include "recovery/Par2Repair.h"
#include "recovery/Par2Set.h"
#include "Par2Tool.h"
#include "recovery/RecoveryCreator.h"
#include "recovery/RecoveryPlan.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>

#include <vector>

namespace {

QString pieceName(int j)
{
    // Indices here count from 0, the names from 1: j = 0 gives big.bin.Snabbed_1. Code that reads
    // a name back has to subtract 1 again.
    return QStringLiteral("big.bin.Snabbed_%1").arg(j + 1);
}

QByteArray pieceBytes(int j, qint64 size)
{
    // The tests call this again to get the expected bytes, so the same j and size have to give the
    // same content each time.
    return TestFiles::pattern(size, 300 + j);
}

// The set's index: ours for `lost` pieces, or par2's with that slice size and count.
QString makeSet(const QString &folder, const QList<qint64> &sizes, const QString &maker,
                int lost, qint64 sliceSize, int count)
{
    // The lists run in piece order and have to stay in step: entry j of each describes piece j.
    QStringList paths;
    QStringList names;
    QList<QByteArray> setNames;
    QByteArray whole;
    for (int j = 0; j < sizes.size(); ++j) {
        const QByteArray bytes = pieceBytes(j, sizes.at(j));
        paths.append(QDir(folder).filePath(pieceName(j)));
        names.append(pieceName(j));
        setNames.append(pieceName(j).toUtf8());
        TestFiles::writeFile(paths.last(), bytes);
        whole += bytes;
    }
    if (maker == QLatin1String("par2")) {
        // The piece names are passed without a folder, because the tool is run inside it; -s sets
        // the slice size in bytes and -c the number of recovery slices.
        QStringList arguments{QStringLiteral("create"), QStringLiteral("-q"), QStringLiteral("-q"),
                              QStringLiteral("-s%1").arg(sliceSize), QStringLiteral("-c%1").arg(count),
                              QStringLiteral("big.bin.Snabbed.par2")};
        // Also taken when the tool did not run at all, since run gives -1 then. The empty string
        // tells the caller that there is no set.
        if (Par2Tool::run(folder, arguments + names) != 0)
            return {};
        return QDir(folder).filePath(QStringLiteral("big.bin.Snabbed.par2"));
    }
    const std::optional<RecoveryLayout> layout = PlanRecovery(sizes, setNames, lost);
    if (!layout)
        return {};
    RecoveryCreator creator(*layout, FirstBytesDigestsOf(paths), qint64(1) << 30);
    // The creator takes the pieces as one stream in piece order, and has to be finished before
    // anything is written.
    creator.add(whole.constData(), whole.size());
    if (!creator.finish())
        return {};
    const RecoveryCreator::Written written =
        creator.write(QDir(folder).filePath(QStringLiteral("big.bin.Snabbed")), paths);
    // The first path written serves as the index from here on.
    return written.ok ? written.paths.first() : QString();
}

// "missing:J", "damaged:J", "short:J", "volume" (a recovery file's middle
// overwritten), "index" (the index gone).
void damage(const QString &folder, const QString &what)
{
    // "missing:1" splits into the kind and a 0-based piece; "volume" and "index" have no number,
    // and path stays empty for them.
    const QStringList parts = what.split(QLatin1Char(':'));
    const QString path = parts.size() > 1 ? QDir(folder).filePath(pieceName(parts.at(1).toInt())) : QString();
    if (parts.at(0) == QLatin1String("missing")) {
        QFile::remove(path);
    } else if (parts.at(0) == QLatin1String("damaged")) {
        QFile file(path);
        // ReadWrite keeps the rest of the content, so the piece has its full size and only its
        // bytes give the damage away.
        file.open(QIODevice::ReadWrite);
        file.seek(file.size() / 3);
        // The length is passed because the second byte is zero, and a plain C string would end
        // there.
        file.write("\xFF\x00 damaged bytes", 15);
    } else if (parts.at(0) == QLatin1String("short")) {
        QFile file(path);
        // A piece of 90000 bytes keeps its first 45001.
        file.resize(file.size() / 2 + 1);
    } else if (parts.at(0) == QLatin1String("volume")) {
        // The pattern passes over the index, which has no .vol in its name; sorting by name makes
        // the file that is hit the same in each run.
        const QStringList volumes = QDir(folder).entryList({QStringLiteral("*.vol*.par2")}, QDir::Files, QDir::Name);
        QFile file(QDir(folder).filePath(volumes.first()));
        file.open(QIODevice::ReadWrite);
        file.seek(file.size() / 2);
        file.write(QByteArray(64, 'x'));
    } else if (parts.at(0) == QLatin1String("index")) {
        QFile::remove(QDir(folder).filePath(QStringLiteral("big.bin.Snabbed.par2")));
    }
}

} // namespace

class TestPar2Repair : public QObject
{
    Q_OBJECT

private slots:
    void repairs_data();
    void repairs();
    void rebuildsWithinOneFile_data();
    void rebuildsWithinOneFile();
};

void TestPar2Repair::repairs_data()
{
    QTest::addColumn<QString>("maker");
    QTest::addColumn<QList<qint64>>("sizes");
    // Rows for "ours" use lost and leave the next two columns 0, rows for "par2" the other way
    // round; makeSet reads only those of its maker.
    QTest::addColumn<int>("lost");          // ours
    QTest::addColumn<qint64>("sliceSize");  // par2's
    QTest::addColumn<int>("count");         // par2's
    QTest::addColumn<QStringList>("damages");
    QTest::addColumn<int>("damagedFiles");
    // Counts the recovery slices still lacking, not pieces; 0 means that the damage can be
    // repaired.
    QTest::addColumn<int>("moreNeeded");

    const QList<qint64> four{90000, 90000, 90000, 4321};
    QTest::newRow("ours, one missing") << QStringLiteral("ours") << four << 1 << qint64(0) << 0 << QStringList{QStringLiteral("missing:1")} << 1 << 0;
    QTest::newRow("ours, one damaged") << QStringLiteral("ours") << four << 1 << qint64(0) << 0 << QStringList{QStringLiteral("damaged:2")} << 1 << 0;
    QTest::newRow("ours, one cut short") << QStringLiteral("ours") << four << 1 << qint64(0) << 0 << QStringList{QStringLiteral("short:0")} << 1 << 0;
    QTest::newRow("ours, the last missing") << QStringLiteral("ours") << four << 1 << qint64(0) << 0 << QStringList{QStringLiteral("missing:3")} << 1 << 0;
    QTest::newRow("ours, two lost") << QStringLiteral("ours") << four << 2 << qint64(0) << 0 << QStringList{QStringLiteral("missing:0"), QStringLiteral("damaged:2")} << 2 << 0;
    QTest::newRow("ours, two lost, room for one") << QStringLiteral("ours") << four << 1 << qint64(0) << 0 << QStringList{QStringLiteral("missing:0"), QStringLiteral("missing:1")} << 2 << 2;
    QTest::newRow("ours, without the index") << QStringLiteral("ours") << four << 1 << qint64(0) << 0 << QStringList{QStringLiteral("index"), QStringLiteral("missing:2")} << 1 << 0;
    QTest::newRow("ours, a damaged recovery file") << QStringLiteral("ours") << four << 2 << qint64(0) << 0 << QStringList{QStringLiteral("volume"), QStringLiteral("missing:1")} << 1 << 0;
    // A piece of 90000 bytes takes 22 slices of 4096, the last one partly filled, so 30 recovery
    // slices are enough.
    QTest::newRow("par2's, small slices") << QStringLiteral("par2") << four << 0 << qint64(4096) << 30 << QStringList{QStringLiteral("missing:1")} << 1 << 0;
    // Just enough: the damage at byte 30000 costs piece 0 its first slice of 50000, and piece 1,
    // cut to 45001 bytes, loses both of its slices. That makes three lost slices for three
    // recovery slices.
    QTest::newRow("par2's, slices across pieces' ends") << QStringLiteral("par2") << four << 0 << qint64(50000) << 3 << QStringList{QStringLiteral("damaged:0"), QStringLiteral("short:1")} << 2 << 0;
    // The missing piece had 9 slices of 10000 and there are 5 recovery slices, so 4 more are
    // needed.
    QTest::newRow("par2's, too few") << QStringLiteral("par2") << four << 0 << qint64(10000) << 5 << QStringList{QStringLiteral("missing:0")} << 1 << 4;
}

// The set read back tells which files are damaged and whether they can be
// rebuilt; rebuilt, they are the pieces' bytes again.
void TestPar2Repair::repairs()
{
    QFETCH(QString, maker);
    // Asked before makeSet, which would return an empty path without the tool and turn a skip into
    // a failure.
    if (maker == QLatin1String("par2") && !Par2Tool::installed())
        QSKIP("par2 is not installed");
    QFETCH(QList<qint64>, sizes);
    QFETCH(int, lost);
    QFETCH(qint64, sliceSize);
    QFETCH(int, count);
    QFETCH(QStringList, damages);
    QFETCH(int, damagedFiles);
    QFETCH(int, moreNeeded);
    QTemporaryDir dir;
    const QString index = makeSet(dir.path(), sizes, maker, lost, sliceSize, count);
    QVERIFY(!index.isEmpty());
    {
        // Before any damage the set has to find nothing wrong; otherwise the counts below would
        // prove little.
        const Par2Set set = Par2Set::read(Par2FilesOf(index));
        QVERIFY(set.usable());
        QCOMPARE(CheckAgainstSet(set, dir.path()).damagedFiles(set), 0);
    }
    for (const QString &what : damages)
        damage(dir.path(), what);
    // Read again, since the damage may have hit the set's own files. In the row without the index
    // this path no longer exists, and the set has to be usable from the recovery files beside it.
    const Par2Set set = Par2Set::read(Par2FilesOf(index));
    QVERIFY(set.usable());
    const SetCheck check = CheckAgainstSet(set, dir.path());
    QCOMPARE(check.damagedFiles(set), damagedFiles);
    QCOMPARE(check.moreNeeded(), moreNeeded);
    QCOMPARE(check.repairable(), moreNeeded == 0);
    QHash<int, RebuildTarget> targets;
    // The targets carry only the raw descriptor numbers, so these objects have to live until
    // RebuildFiles has returned.
    std::vector<FileOps::Descriptor> made;
    for (const ProtectedFile &file : check.files) {
        if (file.whole(set))
            continue;
        // A new file beside the piece, so that what is left of a damaged or shortened piece is not
        // overwritten.
        const QString target = file.path + QStringLiteral(".rebuilt");
        // O_EXCL makes the open fail if the name is already taken, so the file is known to start
        // empty.
        made.emplace_back(::open(QFile::encodeName(target).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        QVERIFY(made.back());
        // The key is the file's index within the set, and the 0 is the offset at which its bytes
        // start in the target.
        targets.insert(file.file, {made.back().get(), target, 0, {}});
    }
    // A small cap: several windows.
    const Rebuilt rebuilt = RebuildFiles(set, check, targets, 3 * 4096);
    if (moreNeeded > 0) {
        // The shortage has to be noticed before the first write: the files opened above are still
        // empty.
        QCOMPARE(rebuilt.result, Rebuilt::Result::NotEnough);
        for (const RebuildTarget &target : targets)
            QCOMPARE(QFileInfo(target.path).size(), 0);
        return;
    }
    QCOMPARE(rebuilt.result, Rebuilt::Result::Done);
    for (const ProtectedFile &file : check.files) {
        if (file.whole(set))
            continue;
        // The set may hold its files in another order than the pieces, so the piece is found by
        // its name: big.bin.Snabbed_3 gives 3, and j = 2.
        const int j = QString::fromUtf8(set.files().at(file.file).name).section(QLatin1Char('_'), -1).toInt() - 1;
        // The length is compared too: the last piece has to come out at 4321 bytes, without the
        // filling of its slice.
        QCOMPARE(TestFiles::readFile(targets.value(file.file).path), pieceBytes(j, sizes.at(j)));
    }
}

// This needs only the class declaration, so the remaining slots can be defined after it.
QTEST_APPLESS_MAIN(TestPar2Repair)
void TestPar2Repair::rebuildsWithinOneFile_data()
{
    QTest::addColumn<int>("lost");
    QTest::addColumn<QList<int>>("leftOut");    // 0-based pieces
    // Handed on to CheckWithinFile: whether the pieces marked present are taken as good or are
    // checked by their slices.
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<int>("moreNeeded");
    QTest::newRow("a middle piece") << 1 << QList<int>{1} << true << 0;
    QTest::newRow("the first, the others checked by their slices") << 1 << QList<int>{0} << false << 0;
    QTest::newRow("the last, short one") << 1 << QList<int>{3} << true << 0;
    QTest::newRow("two of them") << 2 << QList<int>{0, 2} << false << 0;
    QTest::newRow("two, room for one") << 1 << QList<int>{1, 2} << true << 2;
}

// The pieces lie one after another in one file, as a join rebuilds the big
// file, with a hole where each piece left out goes: the set finds the holes
// missing and fills them in place, and the file is the big file again.
void TestPar2Repair::rebuildsWithinOneFile()
{
    QFETCH(int, lost);
    QFETCH(QList<int>, leftOut);
    QFETCH(bool, trusted);
    QFETCH(int, moreNeeded);
    const QList<qint64> sizes{90000, 90000, 90000, 4321};
    // Pieces and set lie in one folder and the joined file in another, so the check is given the
    // joined file's path and not a folder of pieces.
    QTemporaryDir pieces;
    QTemporaryDir rebuilt;
    const QString index = makeSet(pieces.path(), sizes, QStringLiteral("ours"), lost, 0, 0);
    QVERIFY(!index.isEmpty());
    QByteArray whole;
    QByteArray withHoles;
    QList<qint64> pieceOffsets;
    for (int j = 0; j < sizes.size(); ++j) {
        // Taken before whole grows, which gives the offsets 0, 90000, 180000 and 270000.
        pieceOffsets.append(whole.size());
        const QByteArray bytes = pieceBytes(j, sizes.at(j));
        whole += bytes;
        // A hole is as long as its piece, so the pieces after it keep their offsets.
        withHoles += leftOut.contains(j) ? QByteArray(bytes.size(), '\0') : bytes;
    }
    const QString path = QDir(rebuilt.path()).filePath(QStringLiteral("big.bin.partial"));
    QVERIFY(TestFiles::writeFile(path, withHoles));
    const Par2Set set = Par2Set::read(Par2FilesOf(index));
    QVERIFY(set.usable());
    // The set's files in its own order.
    QList<qint64> offsets;
    QList<bool> present;
    for (const Par2::FileEntry &entry : set.files()) {
        // Turns the set's order back into piece order by the number in the name; offsets and
        // present then match set.files() entry by entry.
        const int j = QString::fromUtf8(entry.name).section(QLatin1Char('_'), -1).toInt() - 1;
        offsets.append(pieceOffsets.at(j));
        present.append(!leftOut.contains(j));
    }
    const SetCheck check = CheckWithinFile(set, path, offsets, present, trusted);
    QCOMPARE(check.damagedFiles(set), int(leftOut.size()));
    QCOMPARE(check.moreNeeded(), moreNeeded);
    // Opened without O_CREAT and O_TRUNC, so that the pieces already in place are kept. All
    // targets share this one descriptor and differ only in their offsets.
    const FileOps::Descriptor file(::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC));
    QVERIFY(file);
    QHash<int, RebuildTarget> targets;
    for (int f = 0; f < set.files().size(); ++f) {
        if (!present.at(f))
            targets.insert(f, {file.get(), path, offsets.at(f), {}});
    }
    const Rebuilt result = RebuildFiles(set, check, targets, 3 * 4096);
    if (moreNeeded > 0) {
        QCOMPARE(result.result, Rebuilt::Result::NotEnough);
        // With too little recovery data nothing may be written, not even into the holes.
        QCOMPARE(TestFiles::readFile(path), withHoles);
        return;
    }
    QCOMPARE(result.result, Rebuilt::Result::Done);
    // Comparing the whole file also shows that filling a hole did not run over into a neighbouring
    // piece or lengthen the file beyond 274321 bytes.
    QCOMPARE(TestFiles::readFile(path), whole);
}

#include "tst_par2repair.moc"
