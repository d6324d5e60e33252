// The How It Works viewer: the list refilled at every activation in the
// language in force, and the guide file handed to the editor without waiting
// for it, with the scripted editor, with the real start of a (fake) editor
// found on PATH, and with the desktop's opener when there is none.

#include "dialogs/DialogServices.h"
#include "i18n/Guide.h"
#include "i18n/Help.h"
#include "dialogs/Hint.h"
#include "i18n/MessageTexts.h"
#include "ModalHelper.h"
#include "ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

// Records, while the editor runs, whether the guide's folder is the user's
// alone and holds nothing but the guide.
class InspectingDialogs : public ScriptedDialogs
{
public:
    QFileDevice::Permissions folderPermissions;
    QStringList folderEntries;
    QString folder;

    Opened openForReading(const QString &file, std::function<void()> ended) override
    {
        const QFileInfo info(file);
        folder = info.absolutePath();
        folderPermissions = QFileInfo(folder).permissions();
        folderEntries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        return ScriptedDialogs::openForReading(file, std::move(ended));
    }
};

// Sets an environment variable for the life of the object.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char *name, const QByteArray &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_previous(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_previous;
};

bool activate(QWidget &window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

}

class TestHint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void activationFillsTheGuide();
    void reactivationFollowsTheLanguage();
    void guideFileForTheEditor_data();
    void guideFileForTheEditor();
    void noFolderNoFile();
    void realEditorFoundOnPath();
    void editorOutlivesTheProgram();
    void desktopOpenerWithoutAnEditor();
    void nothingCanOpenTheGuide();

private:
    static QStringList listRows(const TfrmHint &viewer);
};

void TestHint::initTestCase()
{
    Help().FillCatalogue(QStringLiteral(".Snabbed_"));
}

void TestHint::cleanup()
{
    LanguageIndex = 0;
}

QStringList TestHint::listRows(const TfrmHint &viewer)
{
    QStringList rows;
    for (int i = 0; i < viewer.ListBox1->count(); ++i)
        rows << viewer.ListBox1->item(i)->text();
    return rows;
}

void TestHint::activationFillsTheGuide()
{
    ScriptedDialogs dialogs;
    TfrmHint viewer(dialogs);
    QVERIFY(!viewer.isModal());
    QVERIFY(activate(viewer));

    QCOMPARE(viewer.windowTitle(), QStringLiteral("How It Works"));
    QCOMPARE(viewer.OnFileBtn->text(), QStringLiteral("Information On File"));
    QCOMPARE(viewer.ListBox1->count(), 143);
    QCOMPARE(listRows(viewer), GuideRows());
    QCOMPARE(viewer.ListBox1->item(0)->text(), QStringLiteral("THE PROGRAM DOES THE FOLLOWING TWO THINGS"));
    QVERIFY(dialogs.requests.isEmpty());
}

void TestHint::reactivationFollowsTheLanguage()
{
    ScriptedDialogs dialogs;
    TfrmHint viewer(dialogs);
    QWidget other;
    QVERIFY(activate(viewer));
    viewer.ListBox1->scrollToBottom();
    QTRY_VERIFY(viewer.ListBox1->verticalScrollBar()->value() > 0);

    // The user switches to the main window, changes the language and comes back.
    QVERIFY(activate(other));
    LanguageIndex = 2;
    QCOMPARE(viewer.windowTitle(), MsgIn(0, 137));
    QVERIFY(activate(viewer));

    QCOMPARE(viewer.windowTitle(), MsgIn(2, 137));
    QCOMPARE(viewer.OnFileBtn->text(), MsgIn(2, 156));
    QCOMPARE(viewer.ListBox1->count(), 143);
    QCOMPARE(listRows(viewer), GuideRows());
    QCOMPARE(viewer.ListBox1->item(126)->text(), MsgIn(2, 231));
    QCOMPARE(viewer.ListBox1->verticalScrollBar()->value(), 0);
}

void TestHint::guideFileForTheEditor_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("firstLine");
    QTest::addColumn<QByteArray>("windowsText");   // a Windows-1252 text the file must hold
    QTest::newRow("English") << 0 << QStringLiteral("The File Snabber_How It Works.TXT")
                             << QByteArray("THE PROGRAM DOES THE FOLLOWING TWO THINGS")
                             << QByteArray("     The Program The File Snabber is not necessary");
    QTest::newRow("German") << 2 << MsgIn(2, 72) + QStringLiteral("_") + MsgIn(2, 137) + QStringLiteral(".TXT")
                            << MsgIn(2, 119).toLatin1()
                            << QByteArray("Wiederherstellen der gro\xDF" "en Datei verwendet werden.\r\n");
}

void TestHint::guideFileForTheEditor()
{
    QFETCH(int, language);
    QFETCH(QString, name);
    QFETCH(QByteArray, firstLine);
    QFETCH(QByteArray, windowsText);
    LanguageIndex = language;
    InspectingDialogs dialogs;
    TfrmHint viewer(dialogs);
    QVERIFY(activate(viewer));

    QTest::mouseClick(viewer.OnFileBtn, Qt::LeftButton);

    QCOMPARE(dialogs.editorRuns().size(), 1);
    const ScriptedDialogs::Request run = dialogs.editorRuns().first();
    const QFileInfo file(run.file);
    QCOMPARE(file.fileName(), name);
    QVERIFY(file.isAbsolute());

    // 143 lines, every one ending in CR LF, empty rows as empty lines.
    const QByteArray &content = run.content;
    QCOMPARE(content.count("\r\n"), 143);
    QCOMPARE(content.count('\n'), 143);
    QCOMPARE(content.count('\r'), 143);
    QVERIFY(content.startsWith(firstLine + "\r\n"));
    QVERIFY(content.endsWith("\r\n\r\n"));
    QVERIFY(content.contains(windowsText));
    QVERIFY(!content.contains("\xC3"));   // no UTF-8 sequences

    // A folder of its own, private to the user, and gone afterwards with the file.
    QCOMPARE(dialogs.folderEntries, QStringList{name});
    QVERIFY(QFileInfo(dialogs.folder) != QFileInfo(QDir::tempPath()));
    QCOMPARE(dialogs.folderPermissions & (QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                          | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                          | QFileDevice::WriteOther | QFileDevice::ExeOther),
             QFileDevice::Permissions());
    // The viewer did not wait: the file is there while the editor shows it.
    QVERIFY(QFileInfo::exists(run.file));
    dialogs.endEditor();
    QVERIFY(!QFileInfo::exists(run.file));
    QVERIFY(!QFileInfo::exists(dialogs.folder));
}

void TestHint::noFolderNoFile()
{
    // The folder for temporary files is not a folder: nothing can be written.
    QTemporaryDir scratch;
    const QString notAFolder = scratch.filePath(QStringLiteral("file"));
    QFile blocker(notAFolder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ScopedEnvironment tmp("TMPDIR", QFile::encodeName(notAFolder));

    ScriptedDialogs dialogs;
    TfrmHint viewer(dialogs);
    QVERIFY(activate(viewer));
    viewer.OnFileBtnClick();
    QVERIFY(dialogs.requests.isEmpty());
    QCOMPARE(viewer.ListBox1->count(), 143);
}

void TestHint::realEditorFoundOnPath()
{
    const QList<QtDialogServices::EditorCommand> editors = QtDialogServices::editorCommands();
    QVERIFY(!editors.isEmpty());
    QTemporaryDir bin;
    QTemporaryDir out;
    const QString copy = out.filePath(QStringLiteral("copy"));
    const QString release = out.filePath(QStringLiteral("release"));

    // An editor that keeps a copy of the file it was given, writes down its
    // arguments, one a line, and stays open until it is released (or the
    // test's folders are gone).
    QFile script(bin.filePath(editors.first().program));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n"
                 "for last in \"$@\"; do :; done\n"
                 "/bin/cp \"$last\" \"$SNABBER_EDITOR_COPY\"\n"
                 "printf '%s\\n' \"$@\" > \"$SNABBER_EDITOR_COPY.args\"\n"
                 "while [ ! -e \"$SNABBER_EDITOR_RELEASE\" ] && [ -d \"${SNABBER_EDITOR_RELEASE%/*}\" ]; do\n"
                 "    /bin/sleep 0.02\n"
                 "done\n");
    script.close();
    QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                  | QFileDevice::ExeOwner));
    ScopedEnvironment path("PATH", QFile::encodeName(bin.path()));
    ScopedEnvironment target("SNABBER_EDITOR_COPY", QFile::encodeName(copy));
    ScopedEnvironment released("SNABBER_EDITOR_RELEASE", QFile::encodeName(release));

    QtDialogServices dialogs;
    TfrmHint viewer(dialogs);
    QVERIFY(activate(viewer));
    viewer.OnFileBtnClick();

    QFile argumentsFile(copy + QStringLiteral(".args"));
    QTRY_VERIFY(argumentsFile.exists() && argumentsFile.size() > 0);
    QVERIFY(argumentsFile.open(QIODevice::ReadOnly));
    const QStringList arguments =
        QString::fromLocal8Bit(argumentsFile.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(arguments.mid(0, arguments.size() - 1), editors.first().options);
    // The path with its blanks came through as one argument.
    const QString shown = arguments.last();
    QCOMPARE(QFileInfo(shown).fileName(), QStringLiteral("The File Snabber_How It Works.TXT"));

    // While the editor is open the program goes on: its events run, and the
    // file is still there for the editor to print or save.
    bool timerFired = false;
    QTimer::singleShot(1, &viewer, [&timerFired] { timerFired = true; });
    QTRY_VERIFY(timerFired);
    QVERIFY(QFileInfo::exists(shown));
    QVERIFY(QApplication::activeModalWidget() == nullptr);

    QFile(release).open(QIODevice::WriteOnly);
    QTRY_VERIFY(!QFileInfo::exists(QFileInfo(shown).absolutePath()));
    QFile copied(copy);
    QVERIFY(copied.open(QIODevice::ReadOnly));
    const QByteArray content = copied.readAll();
    QCOMPARE(content.count("\r\n"), 143);
    QVERIFY(content.startsWith("THE PROGRAM DOES THE FOLLOWING TWO THINGS\r\n"));
}

void TestHint::editorOutlivesTheProgram()
{
    // An editor that stays open until it is released (or the test's folders
    // are gone), and notes its end.
    const QList<QtDialogServices::EditorCommand> editors = QtDialogServices::editorCommands();
    QTemporaryDir bin;
    QTemporaryDir out;
    QTemporaryDir tmp;
    const QString shownPath = out.filePath(QStringLiteral("shown"));
    const QString release = out.filePath(QStringLiteral("release"));
    const QString ended = out.filePath(QStringLiteral("ended"));
    QFile script(bin.filePath(editors.first().program));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n"
                 "for last in \"$@\"; do :; done\n"
                 "printf '%s' \"$last\" > \"$SNABBER_EDITOR_SHOWN\"\n"
                 "while [ ! -e \"$SNABBER_EDITOR_RELEASE\" ] && [ -d \"${SNABBER_EDITOR_RELEASE%/*}\" ]; do\n"
                 "    /bin/sleep 0.02\n"
                 "done\n"
                 ": > \"$SNABBER_EDITOR_ENDED\"\n");
    script.close();
    QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    ScopedEnvironment path("PATH", QFile::encodeName(bin.path()));
    ScopedEnvironment temporary("TMPDIR", QFile::encodeName(tmp.path()));
    ScopedEnvironment shownFile("SNABBER_EDITOR_SHOWN", QFile::encodeName(shownPath));
    ScopedEnvironment released("SNABBER_EDITOR_RELEASE", QFile::encodeName(release));
    ScopedEnvironment endedFile("SNABBER_EDITOR_ENDED", QFile::encodeName(ended));
    // The editor is let go however the test ends.
    const auto letGo = qScopeGuard([&release] { QFile(release).open(QIODevice::WriteOnly); });

    QString shown;
    {
        // The program ends (its viewer and its dialog services go) while
        // the editor shows the guide.
        QtDialogServices dialogs;
        TfrmHint viewer(dialogs);
        QVERIFY(activate(viewer));
        viewer.OnFileBtnClick();
        QTRY_VERIFY(QFileInfo(shownPath).size() > 0);
        QFile named(shownPath);
        QVERIFY(named.open(QIODevice::ReadOnly));
        shown = QString::fromLocal8Bit(named.readAll());
    }
    QVERIFY(shown.startsWith(tmp.path() + QLatin1Char('/')));
    QTest::qWait(100);
    QVERIFY(!QFileInfo::exists(ended));
    QVERIFY(QFileInfo::exists(shown));

    // A later start leaves the file of the editor still open, and a folder
    // of the last minute even without its editor (another run may be only
    // starting it).
    const QByteArray folder = QFile::encodeName(QFileInfo(shown).absolutePath());
    const auto age = [&folder](time_t seconds) {
        const struct timespec times[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
        return ::utimensat(AT_FDCWD, folder.constData(), times, 0) == 0;
    };
    QVERIFY(age(3600));
    {
        QtDialogServices dialogs;
        TfrmHint viewer(dialogs);
        QVERIFY(QFileInfo::exists(shown));
    }
    QFile(release).open(QIODevice::WriteOnly);
    QTRY_VERIFY(QFileInfo::exists(ended));
    QVERIFY(age(10));
    {
        QtDialogServices dialogs;
        TfrmHint viewer(dialogs);
        QVERIFY(QFileInfo::exists(shown));
    }
    // Once the editor has ended, the next start removes an older folder with its file.
    QVERIFY(age(3600));
    QTRY_VERIFY_WITH_TIMEOUT([&] {
        QtDialogServices dialogs;
        TfrmHint viewer(dialogs);
        return !QFileInfo::exists(QFileInfo(shown).absolutePath());
    }(), 5000);
    // Nothing else in the temporary folder was touched.
    QVERIFY(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

void TestHint::desktopOpenerWithoutAnEditor()
{
    QTemporaryDir empty;
    QTemporaryDir tmp;
    ScopedEnvironment path("PATH", QFile::encodeName(empty.path()));
    ScopedEnvironment temporary("TMPDIR", QFile::encodeName(tmp.path()));

    QtDialogServices dialogs;
    QList<QUrl> opened;
    dialogs.openUrl = [&opened](const QUrl &url) {
        opened << url;
        return true;
    };
    auto viewer = std::make_unique<TfrmHint>(dialogs);
    QVERIFY(activate(*viewer));
    viewer->OnFileBtnClick();

    QCOMPARE(opened.size(), 1);
    QVERIFY(opened.first().isLocalFile());
    const QString shown = opened.first().toLocalFile();
    QCOMPARE(QFileInfo(shown).fileName(), QStringLiteral("The File Snabber_How It Works.TXT"));
    QVERIFY(QFileInfo::exists(shown));
    QVERIFY(QApplication::activeModalWidget() == nullptr);

    // Nobody learns when the opener's program is done with it: the file
    // stays until the viewer goes at the end of the program.
    viewer.reset();
    QVERIFY(QDir(tmp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

void TestHint::nothingCanOpenTheGuide()
{
    QTemporaryDir empty;
    QTemporaryDir tmp;
    ScopedEnvironment path("PATH", QFile::encodeName(empty.path()));
    ScopedEnvironment temporary("TMPDIR", QFile::encodeName(tmp.path()));

    QtDialogServices dialogs;
    dialogs.openUrl = [](const QUrl &) { return false; };
    TfrmHint viewer(dialogs);
    QVERIFY(activate(viewer));
    QString caption;
    QString text;
    answerNextModal([&caption, &text](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        caption = box->windowTitle();
        text = box->text();
        box->accept();
    });
    viewer.OnFileBtnClick();

    // Said in a box, and the file is gone again, folder and all.
    QCOMPARE(caption, QStringLiteral("How It Works"));
    QCOMPARE(text, QStringLiteral("No program was found that can open the guide file."));
    QVERIFY(QDir(tmp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

QTEST_MAIN(TestHint)
#include "tst_hint.moc"
