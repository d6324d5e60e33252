#include "app/MainFrm.h"
#include "app/Program.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>

#include <exception>

namespace {

const QString ApplicationTitle = QStringLiteral("The File Snabber");

// The last line of the error display: an error that escapes every command's
// own handling is shown here, and the program goes on.
class SnabberApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception &error) {
            QMessageBox::critical(nullptr, ApplicationTitle, QString::fromUtf8(error.what()));
        } catch (...) {
            QMessageBox::critical(nullptr, ApplicationTitle, QString());
        }
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    SnabberApplication application(argc, argv);
    try {
        QApplication::setApplicationName(ApplicationTitle);
        QApplication::setOrganizationName(QStringLiteral("Tovrik Data HB"));
        QApplication::setApplicationVersion(QStringLiteral("1.11"));
        QGuiApplication::setDesktopFileName(QStringLiteral("se.tovrik.TheFileSnabber"));
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/the-file-snabber.svg")));

        Program program;
        program.main().show();
        if (program.main().endRequested())
            return 0;
        // One file may be given (the desktop's "open with"): it is chosen
        // once the window is up, so that its boxes stand over the window.
        const QString file = CommandLineFile(QApplication::arguments());
        if (!file.isEmpty())
            QTimer::singleShot(0, &program.main(), [&program, file] { program.main().openGivenFile(file); });
        return QApplication::exec();
    } catch (const std::exception &error) {
        QMessageBox::critical(nullptr, ApplicationTitle, QString::fromUtf8(error.what()));
    }
    return 0;
}
