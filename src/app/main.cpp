#include "MainFrm.h"
#include "Program.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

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
        return program.main().endRequested() ? 0 : QApplication::exec();
    } catch (const std::exception &error) {
        QMessageBox::critical(nullptr, ApplicationTitle, QString::fromUtf8(error.what()));
    }
    return 0;
}
