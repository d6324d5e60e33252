#include "dialogs/DialogServices.h"

#include "i18n/MessageTexts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QIcon>
#include <QRegularExpression>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

QMessageBox::Icon boxIcon(DialogServices::Icon icon)
{
    switch (icon) {
    case DialogServices::Icon::Information: return QMessageBox::Information;
    case DialogServices::Icon::Warning: return QMessageBox::Warning;
    case DialogServices::Icon::Error: return QMessageBox::Critical;
    case DialogServices::Icon::Question: return QMessageBox::Question;
    case DialogServices::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

// Patterns are separated by ';' in the catalogue and by blanks in Qt. "*.*"
// means every file on Windows, but only names with a dot
// here, so it becomes "*".
QString qtPatterns(const QString &patterns)
{
    QStringList result;
    for (const QString &pattern : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = pattern.trimmed();
        if (!trimmed.isEmpty())
            result.append(trimmed == QStringLiteral("*.*") ? QStringLiteral("*") : trimmed);
    }
    return result.join(QLatin1Char(' '));
}

// Qt's own words in the boxes and file dialogs come from the catalogue, so
// that they follow the program's language even where Qt has no translation.
// A text the catalogue does not hold leaves Qt's own.
QString withAccessKey(int message)
{
    return Msg(message).isEmpty() ? QString() : QLatin1Char('&') + Msg(message);
}

void setCatalogueLabel(QFileDialog &dialog, QFileDialog::DialogLabel label, const QString &text)
{
    if (!text.isEmpty())
        dialog.setLabelText(label, text);
}

void setCatalogueLabels(QFileDialog &dialog)
{
    setCatalogueLabel(dialog, QFileDialog::LookIn, Msg(382));
    setCatalogueLabel(dialog, QFileDialog::FileName, withAccessKey(383));
    setCatalogueLabel(dialog, QFileDialog::FileType, Msg(384));
    setCatalogueLabel(dialog, QFileDialog::Accept,
                      withAccessKey(dialog.acceptMode() == QFileDialog::AcceptSave ? 386 : 385));
    setCatalogueLabel(dialog, QFileDialog::Reject, Msg(387));
    for (QPushButton *button : dialog.findChildren<QPushButton *>())
        KeepRoomAroundText(*button);
}

void setYesNoTexts(QMessageBox &box)
{
    for (const auto &[button, message] : {std::pair{QMessageBox::Yes, 380}, {QMessageBox::No, 381}}) {
        if (QAbstractButton *shown = box.button(button); shown && !Msg(message).isEmpty())
            shown->setText(withAccessKey(message));
    }
}

// Qt puts its own words back when the language changes (a translation
// installed while the window is open); these windows keep the catalogue's.
class CatalogueFileDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    bool event(QEvent *event) override
    {
        const bool handled = QFileDialog::event(event);
        if (event->type() == QEvent::LanguageChange)
            setCatalogueLabels(*this);
        return handled;
    }
};

// A box breaks its lines where the text allows, and a path allows it after
// each separator, so "…is damaged: /tmp/data/x" ended up cut after "/tmp/". A
// path that follows ": " goes on a line of its own, which is never broken;
// such a text is shown as rich text, any other as the plain text it is.
void setBoxText(QMessageBox &box, const QString &text)
{
    static const QRegularExpression pathAfterColon(QStringLiteral("^(.*?:) ((?:/|[A-Za-z]:\\\\).*)$"));
    // One paragraph a line; a path's paragraph does not break its line.
    const auto paragraph = [](const QString &line, bool whole) {
        return QStringLiteral("<p style=\"margin:0%1\">").arg(whole ? QStringLiteral("; white-space:pre") : QString())
            + (line.isEmpty() ? QStringLiteral("&nbsp;") : line.toHtmlEscaped()) + QStringLiteral("</p>");
    };
    bool hasPath = false;
    QString html;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = pathAfterColon.match(line);
        hasPath = hasPath || match.hasMatch();
        html += match.hasMatch() ? paragraph(match.captured(1), false) + paragraph(match.captured(2), true)
                                 : paragraph(line, false);
    }
    if (!hasPath) {
        box.setText(text);
        return;
    }
    box.setTextFormat(Qt::RichText);
    box.setText(html);
}

class CatalogueMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

    bool event(QEvent *event) override
    {
        const bool handled = QMessageBox::event(event);
        if (event->type() == QEvent::LanguageChange)
            setYesNoTexts(*this);
        return handled;
    }
};

std::optional<QString> runFileDialog(QFileDialog &dialog)
{
    // The file dialog shows the catalogue's descriptions, which name their
    // patterns themselves.
    dialog.setOptions(dialog.options() | QFileDialog::DontUseNativeDialog
                      | QFileDialog::HideNameFilterDetails);
    dialog.setFileMode(QFileDialog::AnyFile);
    setCatalogueLabels(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(files.first());
}

}

void KeepRoomAroundText(QPushButton &button)
{
    const QFontMetrics metrics = button.fontMetrics();
    button.setMinimumWidth(metrics.horizontalAdvance(QString(button.text()).remove(QLatin1Char('&')))
                           + 4 * metrics.averageCharWidth());
}

void QtDialogServices::message(const QString &caption, const QString &text, Icon icon)
{
    QMessageBox box(boxIcon(icon), caption, QString(), QMessageBox::Ok, m_parent);
    setBoxText(box, text);
    box.exec();
}

void QtDialogServices::about(const QString &caption, const QString &text, const QString &aboutQt)
{
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, m_parent);
    box.setTextFormat(Qt::RichText);
    box.setTextInteractionFlags(Qt::TextBrowserInteraction);
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        box.setIconPixmap(icon.pixmap(QSize(64, 64), box.devicePixelRatio()));
    const QAbstractButton *qtButton = box.addButton(aboutQt, QMessageBox::HelpRole);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    if (box.clickedButton() == qtButton)
        QMessageBox::aboutQt(m_parent, aboutQt);
}

bool QtDialogServices::askYesNo(const QString &caption, const QString &text, Icon icon)
{
    return ask(caption, text, icon, false);
}

bool QtDialogServices::askYesNoDefaultNo(const QString &caption, const QString &text, Icon icon)
{
    return ask(caption, text, icon, true);
}

bool QtDialogServices::ask(const QString &caption, const QString &text, Icon icon,
                           bool noIsDefault)
{
    CatalogueMessageBox box(boxIcon(icon), caption, QString(), QMessageBox::Yes | QMessageBox::No, m_parent);
    setBoxText(box, text);
    box.setDefaultButton(noIsDefault ? QMessageBox::No : QMessageBox::Yes);
    setYesNoTexts(box);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> QtDialogServices::openFile(const QString &title, const QString &filter,
                                                  const QString &folder)
{
    CatalogueFileDialog dialog(m_parent, title, folder, qtFilter(filter));
    // A typed name of a file that does not exist is accepted; the caller
    // reports a missing file itself.
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    return runFileDialog(dialog);
}

std::optional<QString> QtDialogServices::saveFile(const QString &title, const QString &filter,
                                                  const QString &folder,
                                                  const QString &proposedName)
{
    CatalogueFileDialog dialog(m_parent, title, folder, qtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!proposedName.isEmpty())
        dialog.selectFile(proposedName);
    // A name given without an extension gets the one of the kind of file
    // chosen (the dialog itself swaps an extension given for it). The dialog
    // names a kind by its description alone once it hides the patterns.
    const QStringList parts = filter.split(QLatin1Char('|'));
    const QStringList qtFilters = dialog.nameFilters();
    const auto suffixOf = [parts, qtFilters](const QString &chosen) {
        for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
            if (chosen != parts.at(i) && chosen != qtFilters.value(i / 2))
                continue;
            const QString pattern = parts.at(i + 1).trimmed();
            const bool single = pattern.startsWith(QLatin1String("*."))
                                && !pattern.mid(2).contains(QRegularExpression(QStringLiteral("[*?;\\[]")));
            return single ? pattern.mid(2) : QString();
        }
        return QString();
    };
    dialog.setDefaultSuffix(suffixOf(dialog.selectedNameFilter()));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, suffixOf] { dialog.setDefaultSuffix(suffixOf(dialog.selectedNameFilter())); });
    return runFileDialog(dialog);
}

QString QtDialogServices::qtFilter(const QString &catalogueFilter)
{
    const QStringList parts = catalogueFilter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters.append(parts.at(i) + QStringLiteral(" (") + qtPatterns(parts.at(i + 1))
                       + QLatin1Char(')'));
    return filters.join(QStringLiteral(";;"));
}

QList<QtDialogServices::EditorCommand> QtDialogServices::editorCommands()
{
    // Only editors whose option is known to keep the started process alive
    // until the file's window is closed, even when an instance of the editor
    // is already running; otherwise the file would be deleted while shown.
    return {
        {QStringLiteral("gedit"), {QStringLiteral("--wait")}},
        {QStringLiteral("kate"), {QStringLiteral("--block")}},
        {QStringLiteral("mousepad"), {QStringLiteral("--disable-server")}},
        {QStringLiteral("featherpad"), {QStringLiteral("--standalone")}},
        {QStringLiteral("leafpad"), {}},
        {QStringLiteral("geany"), {QStringLiteral("--new-instance")}},
    };
}

QtDialogServices::~QtDialogServices()
{
    // Editors still open stay open with their files: the user may have typed
    // into one. Only the watching ends; nobody is told of their end any more.
    for (const QPointer<QObject> &watcher : std::as_const(m_editors))
        delete watcher.data();
}

namespace {

// Tells when a process that is not a child of this one ends: a pidfd that
// becomes readable, or, where there is none, a look every half second.
QObject *watchEnd(qint64 pid, std::function<void()> ended)
{
#if defined(Q_OS_LINUX) && defined(SYS_pidfd_open)
    const int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (fd >= 0) {
        auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, fd, ended] {
            notifier->setEnabled(false);
            notifier->deleteLater();
            ::close(fd);
            if (ended)
                ended();
        });
        return notifier;
    }
#endif
    auto *timer = new QTimer;
    timer->setInterval(500);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, pid, ended] {
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            return;
        timer->stop();
        timer->deleteLater();
        if (ended)
            ended();
    });
    timer->start();
    return timer;
}

} // namespace

DialogServices::Opened QtDialogServices::openForReading(const QString &file,
                                                        std::function<void()> ended)
{
    m_editors.removeAll(nullptr);
    for (const EditorCommand &editor : editorCommands()) {
        const QString program = QStandardPaths::findExecutable(editor.program);
        if (program.isEmpty())
            continue;
        // The path is one argument of its own; no shell reads it. The editor
        // is started apart from the program, so that it outlives it when the
        // program ends first; its end is watched.
        QProcess process;
        process.setProgram(program);
        process.setArguments(QStringList(editor.options) << file);
        qint64 pid = 0;
        if (!process.startDetached(&pid) || pid <= 0)
            continue;
        m_editors.append(watchEnd(pid, std::move(ended)));
        return Opened::InEditor;
    }
    const QUrl url = QUrl::fromLocalFile(file);
    const bool opened = openUrl ? openUrl(url) : QDesktopServices::openUrl(url);
    return opened ? Opened::ByDesktop : Opened::NotOpened;
}
