// Drives the real main window offscreen, with every file dialog answered from
// the command line, and reports how long the window's own work took:
//
//   snabber-window-bench split BIG            choose BIG, split it beside itself
//   snabber-window-bench split-by BIG SIZE    the same by a base size of SIZE
//                                             bytes, entered in the base-size
//                                             editor as "FAT32" (an earlier
//                                             entry of that name deleted there)
//   snabber-window-bench join PIECE OUTPUT    choose PIECE, restore to OUTPUT
//   snabber-window-bench plan BIG BASE        choose BIG and plan it by BASE bytes
//   snabber-window-bench count PIECE          choose PIECE and count its series
//   snabber-window-bench seed COUNT [STORED]  store a base-size list of COUNT
//                                             entries, and none when STORED is
//                                             "count-only" (a damaged store)
//   snabber-window-bench start                start, until the window is shown
//   snabber-window-bench max-base-sizes       print the longest list kept
//   snabber-window-bench store GROUP NAME INT store one whole-number setting
//
// The settings come from XDG_CONFIG_HOME as in the program. Prints one line,
// "<what> <seconds> <cpu seconds> <count>", timing only the command (not the
// start of the program; for "start", from the top of main until the window
// has been shown and painted), and exits non-zero when the command did not
// end as it should.

#include "dialogs/BaseSize.h"
#include "split/Convert.h"
#include "dialogs/DialogServices.h"
#include "app/MainFrm.h"
#include "i18n/MessageTexts.h"
#include "split/PieceNames.h"
#include "app/Program.h"
#include "settings/UpdReg.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QSettings>
#include <QTextStream>

#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <optional>

namespace {

// A split or restore runs on the window's worker thread; the window's events
// run until it has ended.
void waitForTransfer(TMain &window)
{
    QEventLoop loop;
    QObject::connect(&window, &TMain::transferFinished, &loop, &QEventLoop::quit);
    if (window.transferRunning())
        loop.exec();
}

// Answers every file dialog with the next of a list of paths and every
// question with Yes; remembers whether an error box was shown.
class AnsweringDialogs : public DialogServices
{
public:
    QStringList files;
    QString error;

    void message(const QString &caption, const QString &text, Icon icon) override
    {
        if (icon == Icon::Error || icon == Icon::Warning)
            error = caption + QStringLiteral(": ") + text;
    }
    bool askYesNo(const QString &, const QString &, Icon) override { return true; }
    bool askYesNoDefaultNo(const QString &, const QString &, Icon) override { return true; }
    void about(const QString &, const QString &, const QString &) override {}
    std::optional<QString> openFile(const QString &, const QString &, const QString &) override
    {
        return next();
    }
    std::optional<QString> saveFile(const QString &, const QString &, const QString &,
                                    const QString &) override
    {
        return next();
    }
    Opened openForReading(const QString &, std::function<void()>) override { return Opened::NotOpened; }

private:
    std::optional<QString> next()
    {
        if (files.isEmpty())
            return std::nullopt;
        return files.takeFirst();
    }
};

// Runs action on the next modal window once it is open (an exec()).
void onNextModal(const std::function<void(QWidget *)> &action)
{
    auto *poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, action] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        poll->stop();
        poll->deleteLater();
        action(modal);
        if (QApplication::activeModalWidget() == modal)
            modal->close();
    });
    poll->start();
}

// Enters the base size through the window's own editor, as a user would:
// Change..., an earlier entry of the same name picked and deleted, the name
// and the size typed, New. Then checks that the window chose the entry, that
// its plan begins with a piece of that size, and that the editor shows the size
// when the entry is picked again. Empty when all went as it should.
QString enterBaseSize(TMain &window, qint64 bigSize, const QString &name, const QString &size)
{
    QString failure;
    onNextModal([&](QWidget *modal) {
        auto *editor = qobject_cast<TFrmBaseSize *>(modal);
        if (!editor) {
            failure = QStringLiteral("the base-size editor did not open");
            return;
        }
        const QList<QListWidgetItem *> earlier = editor->ListBox1->findItems(name, Qt::MatchExactly);
        if (!earlier.isEmpty()) {
            editor->ListBox1->setCurrentItem(earlier.first());
            editor->DeleteBtn->click();
        }
        editor->txtDescription->setText(name);
        editor->txtSize->setText(size);
        if (!editor->NewBtn->isEnabled())
            failure = QStringLiteral("the editor does not take ") + size;
        editor->NewBtn->click();
    });
    window.ApplyBaseSize->click();
    if (!failure.isEmpty())
        return failure;
    if (window.CBBaseSize->currentText() != name
        || QString::number(window.BaseSizeValues.value(window.BaseSizeIndex)) != size)
        return QStringLiteral("the window did not choose the entered base size");
    const QString first = QString::number(qMin(size.toLongLong(), bigSize));
    if (window.SmallerSizesLB->count() == 0 || window.SmallerSizesLB->item(0)->text() != first)
        return QStringLiteral("the plan does not begin with a piece of ") + first + QStringLiteral(" bytes");

    QString shown;
    onNextModal([&](QWidget *modal) {
        auto *editor = qobject_cast<TFrmBaseSize *>(modal);
        const QList<QListWidgetItem *> entry =
            editor ? editor->ListBox1->findItems(name, Qt::MatchExactly) : QList<QListWidgetItem *>();
        if (entry.isEmpty())
            return;
        editor->ListBox1->setCurrentItem(entry.first());
        shown = editor->txtSize->text();
    });
    window.ApplyBaseSize->click();
    if (shown != size)
        return QStringLiteral("the editor shows ") + shown + QStringLiteral(" for ") + size;
    return QString();
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int fail(const QString &text)
{
    QTextStream(stderr) << text << Qt::endl;
    return 1;
}

// Writes the base-size list straight into the program's store in one go, as
// a program that kept COUNT entries would have left it.
int seed(const QStringList &arguments)
{
    bool ok = false;
    const int count = arguments.value(1).toInt(&ok);
    if (!ok || count < 0)
        return fail(QStringLiteral("seed needs a count"));
    QSettings store(QSettings::NativeFormat, QSettings::UserScope,
                    QStringLiteral("Tovrik Data HB"), QStringLiteral("The File Snabber"));
    const QString group = QLatin1Char('v') + ProgramVersion + QStringLiteral("/BaseSize/");
    store.remove(QLatin1Char('v') + ProgramVersion + QStringLiteral("/BaseSize"));
    store.setValue(group + QStringLiteral("BaseSizes"), count);
    store.setValue(group + QStringLiteral("BaseSizeIndex"), 0);
    if (arguments.value(2) != QLatin1String("count-only")) {
        for (int n = 0; n < count; ++n) {
            const int value = 1000000 + n;
            store.setValue(group + QStringLiteral("BaseSizeValue_") + QString::number(n), value);
            store.setValue(group + QStringLiteral("BaseSizeText_") + QString::number(n),
                           QString::number(value) + QStringLiteral(" bytes"));
        }
    }
    store.sync();
    return store.status() == QSettings::NoError ? 0 : fail(QStringLiteral("the store refused"));
}

} // namespace

int main(int argc, char *argv[])
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments().mid(1);
    const QString what = arguments.value(0);
    if (what == QLatin1String("seed"))
        return seed(arguments);
    if (what == QLatin1String("store") && arguments.size() == 4) {
        UpdReg().WriteInt(arguments.at(1), arguments.at(2), arguments.at(3).toInt());
        const QStringList failures = UpdReg::TakeWriteFailures();
        return failures.isEmpty() ? 0 : fail(failures.first());
    }
    if (what == QLatin1String("max-base-sizes")) {
        std::printf("%d\n", MaxBaseSizeCount);
        return 0;
    }
    if (arguments.size() < 2 && what != QLatin1String("start"))
        return fail(QStringLiteral(
            "usage: snabber-window-bench split|split-by|join|plan|count|seed|store ...|start|max-base-sizes"));

    AnsweringDialogs dialogs;
    if (what == QLatin1String("start")) {
        Program program(&dialogs);
        TMain &window = program.main();
        window.show();
        QApplication::processEvents();
        const double seconds = sinceStart.nsecsElapsed() / 1e9;
        std::printf("start %.6f %.6f %d\n", seconds, cpuSeconds(), int(window.CBBaseSize->count()));
        if (!dialogs.error.isEmpty())
            QTextStream(stderr) << "shown: " << dialogs.error << Qt::endl;
        return 0;
    }

    Program program(&dialogs);
    TMain &window = program.main();
    window.show();
    QApplication::processEvents();

    QElapsedTimer timer;
    double cpuAtStart = 0;
    if (what == QLatin1String("split") || (what == QLatin1String("split-by") && arguments.size() >= 3)) {
        const QString big = arguments.at(1);
        window.JoinPath = FolderOf(big);
        dialogs.files << big;
        window.ChooseSplitAFileClick();
        if (what == QLatin1String("split-by")) {
            const QString failure = enterBaseSize(window, program.job.BigSize, QStringLiteral("FAT32"),
                                                  arguments.at(2));
            if (!failure.isEmpty())
                return fail(failure);
        }
        timer.start();
        cpuAtStart = cpuSeconds();
        window.DoSplitClick();
        waitForTransfer(window);
        if (window.StatusPanel1->text() != Msg(37))
            return fail(QStringLiteral("split failed: ") + dialogs.error);
    } else if (what == QLatin1String("join") && arguments.size() >= 3) {
        dialogs.files << arguments.at(1) << arguments.at(2);
        window.JoinFilesClick();
        window.FindPlaceToBigFileClick();
        timer.start();
        cpuAtStart = cpuSeconds();
        window.DoJoinClick();
        waitForTransfer(window);
        // Restored, or restored and every piece checked by the check file.
        if (window.StatusPanel1->text() != Msg(71) && window.StatusPanel1->text() != Msg(409))
            return fail(QStringLiteral("restore failed: ") + window.StatusPanel1->text() + QLatin1Char(' ')
                        + dialogs.error);
    } else if (what == QLatin1String("plan") && arguments.size() >= 3) {
        window.BaseSizeValues[window.BaseSizeIndex] = arguments.at(2).toInt();
        dialogs.files << arguments.at(1);
        timer.start();
        cpuAtStart = cpuSeconds();
        window.ChooseSplitAFileClick();
        if (window.SmallerSizesLB->count() != program.job.PieceCount || program.job.PieceCount == 0)
            return fail(QStringLiteral("planning failed: ") + dialogs.error);
    } else if (what == QLatin1String("count")) {
        dialogs.files << arguments.at(1);
        timer.start();
        cpuAtStart = cpuSeconds();
        window.JoinFilesClick();
        if (window.StatusPanel1->text() != Msg(34))
            return fail(QStringLiteral("counting failed: ") + dialogs.error);
    } else {
        return fail(QStringLiteral("unknown command ") + what);
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpuAtStart;
    std::printf("%s %.6f %.6f %d\n", qPrintable(what), seconds, cpu, program.job.PieceCount);
    return 0;
}
