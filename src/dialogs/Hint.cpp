#include "dialogs/Hint.h"

#include "dialogs/DialogServices.h"
#include "i18n/Guide.h"
#include "i18n/MessageTexts.h"

#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QListWidget>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <unistd.h>

namespace {
constexpr int DesignedClientWidth = 539;
constexpr int DesignedClientHeight = 326;

// The guide file is also read on Windows, where editors expect Windows-1252
// with CR LF line ends.
// The guide files' folders: private ones in the temporary folder, named so
// that a later start finds those an editor kept past the program's end.
const QString GuideFolderPrefix = QStringLiteral("TheFileSnabber-guide-");
constexpr qint64 LeftGuideAgeSeconds = 60;

// Whether a running program was given a path inside folder (an editor that
// still shows the guide file in it). Where that cannot be told, it may be.
bool namedByARunningProgram(const QString &folder)
{
#ifdef Q_OS_LINUX
    const QByteArray inside = QFile::encodeName(folder) + '/';
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &process : processes) {
        bool number = false;
        process.toLongLong(&number);
        if (!number)
            continue;
        QFile commandLine(QStringLiteral("/proc/") + process + QStringLiteral("/cmdline"));
        if (!commandLine.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &argument : commandLine.readAll().split('\0')) {
            if (argument.startsWith(inside))
                return true;
        }
    }
    return false;
#else
    Q_UNUSED(folder);
    return true;
#endif
}

// Removes the guide folders of earlier runs whose editors have ended: those
// of this user, older than a minute, that hold nothing but one guide file and
// that no running program names.
void removeLeftGuideFolders()
{
    const QDir temporary(QDir::tempPath());
    const QFileInfoList folders = temporary.entryInfoList({GuideFolderPrefix + QLatin1Char('*')},
                                                          QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &folder : folders) {
        // A folder of the last minute may be one whose editor another run
        // of the program is only starting.
        if (folder.ownerId() != ::getuid()
            || folder.lastModified().secsTo(QDateTime::currentDateTime()) < LeftGuideAgeSeconds)
            continue;
        const QDir inside(folder.absoluteFilePath());
        const QFileInfoList entries = inside.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                           | QDir::NoDotAndDotDot);
        if (entries.size() > 1
            || (entries.size() == 1
                && (!entries.first().isFile() || entries.first().isSymLink()
                    || !entries.first().fileName().endsWith(QLatin1String(".TXT")))))
            continue;
        if (namedByARunningProgram(folder.absoluteFilePath()))
            continue;
        for (const QFileInfo &entry : entries)
            QFile::remove(entry.absoluteFilePath());
        temporary.rmdir(folder.fileName());
    }
}

QByteArray windowsLine(const QString &row)
{
    const QString line = row + QStringLiteral("\r\n");
    QStringEncoder encoder("windows-1252");
    if (encoder.isValid())
        return encoder.encode(line);
    return line.toLatin1();
}
}

TfrmHint::TfrmHint(DialogServices &dialogs, QWidget *parent)
    : QDialog(parent)
    , m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("frmHint"));

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setSortingEnabled(false);
    ListBox1->setUniformItemSizes(true);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ListBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The list reads like a page of the window rather than an entry field.
    QPalette listColours = ListBox1->palette();
    listColours.setColor(QPalette::Base, listColours.color(QPalette::Window));
    ListBox1->setPalette(listColours);

    OnFileBtn = new QPushButton(this);
    OnFileBtn->setObjectName(QStringLiteral("OnFileBtn"));
    OnFileBtn->setCursor(Qt::PointingHandCursor);
    OnFileBtn->setAutoDefault(false);
    connect(OnFileBtn, &QPushButton::clicked, this, [this] { OnFileBtnClick(); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ListBox1, 1);
    layout->addWidget(OnFileBtn);

    resize(DesignedClientWidth, DesignedClientHeight);
    removeLeftGuideFolders();
}

TfrmHint::~TfrmHint()
{
    // An editor still open keeps its file past the program's end; a later
    // start removes it once the editor has ended.
    for (const GuideFolder &folder : m_guideFolders) {
        if (folder.inEditor)
            folder.folder->setAutoRemove(false);
    }
}

bool TfrmHint::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        OnActivate();
    return QDialog::event(event);
}

void TfrmHint::OnActivate()
{
    setWindowTitle(Msg(137));
    OnFileBtn->setText(Msg(156));
    ListBox1->clear();
    EmitGuide(GuideTarget::List);
    ListBox1->scrollToTop();
}

QString TfrmHint::GuideFileName()
{
    return Msg(72) + QLatin1Char('_') + Msg(137) + QStringLiteral(".TXT");
}

void TfrmHint::OnFileBtnClick()
{
    // A folder of its own, readable by the user alone, rather than a shared
    // place where another user could have put a file of that name first.
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') + GuideFolderPrefix
                                                  + QStringLiteral("XXXXXX"));
    if (!folder->isValid())
        return;
    const QString path = folder->filePath(GuideFileName());
    m_guideFile = std::make_unique<QFile>(path);
    if (!m_guideFile->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_guideFile.reset();
        return;
    }
    EmitGuide(GuideTarget::File);
    m_guideFile->close();
    m_guideFile.reset();

    // The file lives as long as its editor; one given to the desktop's
    // opener, whose end nobody learns, stays until the viewer goes at the
    // end of the program.
    QTemporaryDir *shown = folder.get();
    m_guideFolders.push_back({std::move(folder), false});
    const QPointer<TfrmHint> viewer(this);
    // When the editor ends, the viewer gets the focus back.
    const DialogServices::Opened opened = m_dialogs.openForReading(path, [viewer, shown] {
        if (!viewer)
            return;
        viewer->removeGuideFolder(shown);
        viewer->activateWindow();
        viewer->setFocus();
    });
    if (opened == DialogServices::Opened::NotOpened) {
        removeGuideFolder(shown);
        m_dialogs.message(Msg(137), Msg(377), DialogServices::Icon::Warning);
    } else if (opened == DialogServices::Opened::InEditor) {
        for (GuideFolder &held : m_guideFolders) {
            if (held.folder.get() == shown)
                held.inEditor = true;
        }
    }
}

void TfrmHint::removeGuideFolder(const QTemporaryDir *folder)
{
    std::erase_if(m_guideFolders, [folder](const GuideFolder &held) {
        return held.folder.get() == folder;
    });
}

void TfrmHint::EmitGuide(GuideTarget target)
{
    for (const QString &row : GuideRows())
        EmitGuideRow(target, row);
}

void TfrmHint::EmitGuideRow(GuideTarget target, const QString &row)
{
    if (target == GuideTarget::List)
        ListBox1->addItem(row);
    else if (m_guideFile)
        m_guideFile->write(windowsLine(row));
}
