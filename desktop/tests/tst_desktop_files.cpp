/*
 * Holds the files that introduce the program to a desktop against the id, names, version and
 * website the build defines as macros, and draws its icons to see that something visible comes
 * out. Input comes from the source tree through desktopPath or from the compiled-in resources, and
 * no member keeps state, so the tests do not depend on each other's order. The XML tests first
 * gather elements into lists and strings and compare those after parsing, so the order of elements
 * counts wherever a list is compared.
 */
#include "split/PieceNames.h"
#include "join/Series.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QTest>
#include <QXmlStreamReader>

// Checks that the program's icons render with Qt's own SVG renderer, and that
// the menu entry, the AppStream description and the hicolor icons name the
// program, its binaries and its icon consistently.
class TestDesktopFiles : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests, except that a slot ending in _data supplies the
    // rows for the test named before that ending. Each row is a run of its own, so one bad icon
    // does not keep the others from being checked.
    void iconRenders_data();
    void iconRenders();
    void desktopEntryStartsTheProgram();
    void hicolorIconsAreTheProgramIcon_data();
    void hicolorIconsAreTheProgramIcon();
    void metainfoMatchesTheProgram();
    void mimeTypeNamesTheFirstPieces();
    void readmeShowsTheScreenshot();

private:
    static QString desktopPath(const QString &relative);
    static QByteArray readAll(const QString &path);
};

QString TestDesktopFiles::desktopPath(const QString &relative)
{
    // SNABBER_DESKTOP_DIR has to be a string literal, since it is joined with the slash at compile
    // time. The relative path may climb out with "../", as the one to the README does.
    return QStringLiteral(SNABBER_DESKTOP_DIR "/") + relative;
}

// Takes resource paths beginning with ":/" as well as files on disk. A file that cannot be opened
// gives the same empty result as an empty file, so content has to be checked before two results
// are compared.
QByteArray TestDesktopFiles::readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void TestDesktopFiles::iconRenders_data()
{
    QTest::addColumn<QString>("name");
    // An icon is checked only if it is listed here by its file name without ".svg".
    for (const char *name : {"split-choose", "pieces-place", "split-start", "self-unite",
                             "join-choose", "bigfile-place", "join-start", "exit",
                             "the-file-snabber"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Qt renders only a subset of SVG; a picture that uses anything outside it
// shows as an empty or partial button.
void TestDesktopFiles::iconRenders()
{
    QFETCH(QString, name);
    const QString path = QStringLiteral(":/icons/%1.svg").arg(name);

    QSvgRenderer renderer(path);
    QVERIFY2(renderer.isValid(), qPrintable(path));
    QCOMPARE(renderer.viewBoxF(), QRectF(0, 0, 32, 32));

    // The 32-unit view box is scaled to fill this image, because render() is given no target
    // rectangle. The fill is needed: a new QImage has undefined pixels, which could count as
    // opaque.
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            opaque += qAlpha(image.pixel(x, y)) > 200;
    // More than a quarter of the picture must be nearly solid: 24 * 24 / 4 is 144, so 144 pixels
    // with an alpha above 200 fail and 145 pass.
    QVERIFY2(opaque > 24 * 24 / 4, qPrintable(QStringLiteral("%1 opaque pixels").arg(opaque)));

    // The speed buttons take their disabled look from the widget style, drawn from the same picture.
    const QIcon icon(path);
    // The ratio of 1.0 keeps the result at 24 by 24 pixels whatever the screen's scaling.
    const QImage normal = icon.pixmap(QSize(24, 24), 1.0, QIcon::Normal).toImage();
    const QImage disabled = icon.pixmap(QSize(24, 24), 1.0, QIcon::Disabled).toImage();
    QCOMPARE(normal.size(), QSize(24, 24));
    QCOMPARE(disabled.size(), QSize(24, 24));
    QVERIFY(normal != disabled);
}

void TestDesktopFiles::desktopEntryStartsTheProgram()
{
    const QString path = desktopPath(QStringLiteral(SNABBER_APP_ID ".desktop"));
    const QList<QByteArray> lines = readAll(path).split('\n');
    QVERIFY2(!lines.isEmpty() && lines.first() == "[Desktop Entry]", qPrintable(path));

    QMap<QByteArray, QByteArray> keys;
    for (const QByteArray &line : lines) {
        // Splits at the first equals sign, so a value may contain more of them; group headers and
        // blank lines drop out. Groups are not kept apart: a key repeated further down replaces
        // the earlier value.
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            keys.insert(line.left(equals), line.mid(equals + 1));
    }
    QCOMPARE(keys.value("Type"), QByteArray("Application"));
    // One file from the desktop, which the program takes on its command line.
    QCOMPARE(keys.value("Exec"), QByteArray(SNABBER_PROGRAM_NAME " %f"));
    // The class of the window on X11 is the application's name.
    QCOMPARE(keys.value("StartupWMClass"), QByteArray("The File Snabber"));
    QCOMPARE(keys.value("Icon"), QByteArray(SNABBER_APP_ID));
    QCOMPARE(keys.value("Name"), QByteArray("The File Snabber"));
    QCOMPARE(keys.value("Terminal"), QByteArray("false"));
    // Offered for a series' first piece, and for splitting any file.
    QCOMPARE(keys.value("MimeType"), QByteArray("application/x-snabbed-piece;application/octet-stream;"));
}

void TestDesktopFiles::hicolorIconsAreTheProgramIcon_data()
{
    QTest::addColumn<int>("size");
    for (int size : {16, 32, 48, 64, 128, 256})
        QTest::newRow(qPrintable(QStringLiteral("%1x%1").arg(size))) << size;
}

void TestDesktopFiles::hicolorIconsAreTheProgramIcon()
{
    QFETCH(int, size);
    const QString scalable = desktopPath(QStringLiteral("icons/hicolor/scalable/apps/" SNABBER_APP_ID ".svg"));
    const QByteArray programIcon = readAll(QStringLiteral(":/icons/the-file-snabber.svg"));
    // Without this, two unreadable files would both be empty and compare as equal.
    QVERIFY(!programIcon.isEmpty());
    QCOMPARE(readAll(scalable), programIcon);

    const QString png = desktopPath(QStringLiteral("icons/hicolor/%1x%1/apps/" SNABBER_APP_ID ".png").arg(size));
    const QImage image(png);
    QVERIFY2(!image.isNull(), qPrintable(png));
    QCOMPARE(image.size(), QSize(size, size));
    QVERIFY(image.hasAlphaChannel());
}

void TestDesktopFiles::metainfoMatchesTheProgram()
{
    const QString path = desktopPath(QStringLiteral(SNABBER_APP_ID ".metainfo.xml"));
    const QByteArray xml = readAll(path);
    QVERIFY2(!xml.isEmpty(), qPrintable(path));

    QXmlStreamReader reader(xml);
    QString id;
    QString launchable;
    QStringList binaries;
    QStringList releases;
    QStringList screenshots;
    QString homepage;
    // atEnd() also becomes true on malformed XML, so the loop ends there and the error is reported
    // by the hasError() check after it. readElementText() raises such an error too when an element
    // expected to hold plain text has child elements.
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto name = reader.name();
        if (name == QLatin1String("component"))
            QCOMPARE(reader.attributes().value(QLatin1String("type")), QLatin1String("desktop-application"));
        else if (name == QLatin1String("id"))
            id = reader.readElementText();
        else if (name == QLatin1String("url") && reader.attributes().value(QLatin1String("type")) == QLatin1String("homepage"))
            homepage = reader.readElementText();
        else if (name == QLatin1String("launchable"))
            launchable = reader.readElementText();
        else if (name == QLatin1String("binary"))
            binaries << reader.readElementText();
        else if (name == QLatin1String("image")) {
            screenshots << reader.readElementText();
        } else if (name == QLatin1String("release"))
            releases << reader.attributes().value(QLatin1String("version")).toString();
    }
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));

    QCOMPARE(id, QStringLiteral(SNABBER_APP_ID));
    QCOMPARE(launchable, QStringLiteral(SNABBER_APP_ID ".desktop"));
    QVERIFY(QFile::exists(desktopPath(launchable)));
    // The order counts: the window program stands first, the command-line one second.
    QCOMPARE(binaries, QStringList({QStringLiteral(SNABBER_PROGRAM_NAME), QStringLiteral(SNABBER_CLI_NAME)}));
    // Software centres fetch screenshots from an address; the picture in the
    // source tree is shown by the README instead.
    // The picture in the source tree is the one published beside the website.
    QCOMPARE(homepage, QStringLiteral(SNABBER_WEBSITE));
    // Joined without a separator, so SNABBER_WEBSITE must end in a slash. The list must hold
    // exactly this one picture.
    QCOMPARE(screenshots, QStringList({homepage + QStringLiteral("screenshots/main-en.png")}));
    QVERIFY(!releases.isEmpty());
    // A new version needs its release entry above the older ones.
    QCOMPARE(releases.first(), QStringLiteral(SNABBER_VERSION));
}

// The type's names are those the window takes as a first piece when the
// desktop hands one over: every width of the own numbers with the standard
// ending, and other splitters' first pieces.
void TestDesktopFiles::mimeTypeNamesTheFirstPieces()
{
    const QString path = desktopPath(QStringLiteral(SNABBER_APP_ID ".mime.xml"));
    QXmlStreamReader reader(readAll(path));
    QString type;
    QStringList globs;
    QMap<QString, QString> comments;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("mime-type"))
            type = reader.attributes().value(QLatin1String("type")).toString();
        else if (reader.name() == QLatin1String("glob"))
            globs << reader.attributes().value(QLatin1String("pattern")).toString();
        else if (reader.name() == QLatin1String("comment")) {
            // The language is read before the text because readElementText() moves the reader on,
            // and the attributes of the start tag are gone then.
            const QString language = reader.attributes().value(QLatin1String("xml:lang")).toString();
            comments.insert(language, reader.readElementText());
        }
    }
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    QCOMPARE(type, QStringLiteral("application/x-snabbed-piece"));
    // QMap returns its keys sorted, so the comment without a language comes first, wherever it
    // stands in the file.
    QCOMPARE(comments.keys(), QStringList({QString(), QStringLiteral("de"), QStringLiteral("sv")}));

    QStringList ownWidths;
    // One digit gives "1", two give "01", three "001", each after the asterisk and DefaultEnding.
    // Raising MaxPieceDigits therefore calls for another glob in the MIME file.
    for (int digits = 1; digits <= MaxPieceDigits; ++digits)
        ownWidths << QLatin1Char('*') + DefaultEnding + QString(digits - 1, QLatin1Char('0')) + QLatin1Char('1');
    QStringList others;
    for (const QString &glob : globs)
        if (!ownWidths.contains(glob))
            others << glob;
    // The own globs must come first in the file, narrowest number first; the other splitters'
    // follow.
    QCOMPARE(QStringList(globs.mid(0, ownWidths.size())), ownWidths);
    QVERIFY(!others.isEmpty());
    for (const QString &glob : others) {
        // Turns the glob into a sample path: "*.001" would become "/d/Setup.exe.001". It must be
        // recognised as a first piece, and must no longer be once another "1" is appended, which
        // shows that the whole ending is matched.
        const QString name = QString(glob).replace(QLatin1Char('*'), QLatin1String("Setup.exe"));
        QVERIFY2(NamesFirstPieceOfOtherTool(QStringLiteral("/d/") + name), qPrintable(glob));
        QVERIFY2(!NamesFirstPieceOfOtherTool(QStringLiteral("/d/") + name + QLatin1Char('1')), qPrintable(glob));
    }
}

void TestDesktopFiles::readmeShowsTheScreenshot()
{
    const QString picture = QStringLiteral("desktop/screenshots/main-en.png");
    const QByteArray readme = readAll(desktopPath(QStringLiteral("../README.md")));
    // Looks for the Markdown link target, written relative to the README's folder, one above the
    // desktop folder.
    QVERIFY(readme.contains("](" + picture.toUtf8() + ')'));
    const QImage image(desktopPath(QStringLiteral("screenshots/main-en.png")));
    QVERIFY(!image.isNull());
    // A retaken screenshot of another size needs this changed with it.
    QCOMPARE(image.size(), QSize(529, 416));
}

// Creates the QApplication that the pixmaps and the widget style's disabled look depend on.
QTEST_MAIN(TestDesktopFiles)
#include "tst_desktop_files.moc"
