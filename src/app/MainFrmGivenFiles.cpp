#include "app/MainFrm.h"

#include "split/PieceNames.h"
#include "jobs/SeriesChoice.h"

#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QMimeData>
#include <QUrl>

// Files from the desktop: a file dropped on a panel, or given on the command line, chosen for its side.

namespace {

// The one local file (not a folder) that a drag carries, or nothing.
QString droppedFile(const QMimeData *data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().first().isLocalFile())
        return QString();
    const QFileInfo file(data->urls().first().toLocalFile());
    return file.isDir() ? QString() : QDir::toNativeSeparators(file.absoluteFilePath());
}

// The file is only read, so a drop is always taken as a copy, also when the
// user dragged it as a move: the program it came from then keeps it. A drag
// that offers no copy is refused.
bool offersCopy(const QDropEvent *drop)
{
    return drop->possibleActions() & Qt::CopyAction;
}

void takeAsCopy(QDropEvent *drop)
{
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
}

// Whether a file's name is ending followed by a piece number, after a name.
bool namesAPiece(const QString &path, const QString &ending)
{
    const QString name = FileNamePart(path);
    qsizetype digits = 0;
    while (digits < name.size() && name.at(name.size() - 1 - digits).unicode() >= '0'
           && name.at(name.size() - 1 - digits).unicode() <= '9')
        ++digits;
    const QString beforeNumber = name.left(name.size() - digits);
    return digits > 0 && !ending.isEmpty() && beforeNumber.size() > ending.size()
        && beforeNumber.endsWith(ending);
}

} // namespace

bool TMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != BigFileGB && watched != ActualSizeGB)
        return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDropEvent *>(event);
        if (!transferRunning() && offersCopy(drag) && !droppedFile(drag->mimeData()).isEmpty())
            takeAsCopy(drag);
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QString file = droppedFile(drop->mimeData());
        if (transferRunning() || !offersCopy(drop) || file.isEmpty()) {
            drop->ignore();
            return true;
        }
        takeAsCopy(drop);
        // After the drop has ended for the program it came from, so that
        // the boxes of the choice do not hold it up.
        const bool splitSide = watched == BigFileGB;
        QMetaObject::invokeMethod(
            this,
            [this, file, splitSide] {
                runCommand([&] { splitSide ? chooseSplitFile(file, GivenBy::Desktop) : chooseSeriesPiece(file); });
            },
            Qt::QueuedConnection);
        return true;
    }
    default:
        return QMainWindow::eventFilter(watched, event);
    }
}

void TMain::openGivenFile(const QString &path)
{
    const QString file = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    const bool piece = namesAPiece(file, Ending) || NamesFirstPieceOfOtherTool(file);
    runCommand([&] { piece ? chooseSeriesPiece(file) : chooseSplitFile(file, GivenBy::Desktop); });
}
