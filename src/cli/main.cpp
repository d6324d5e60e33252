#include "cli/CliArguments.h"
#include "cli/CliRunner.h"

#include "i18n/Help.h"
#include "i18n/MessageTexts.h"
#include "settings/StoredValues.h"
#include "settings/UpdReg.h"

#include <QCoreApplication>
#include <QLocale>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// A standard descriptor that is not open (`>&-`) would be handed to the first
// file the program opens, and its messages would land in a piece. It is
// opened on /dev/null instead; true when it was closed.
bool openIfClosed(int descriptor, int flags)
{
    if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
        return false;
    const int opened = ::open("/dev/null", flags);
    if (opened >= 0 && opened != descriptor) {
        ::dup2(opened, descriptor);
        ::close(opened);
    }
    return true;
}

int terminalWidth(int descriptor)
{
    struct winsize size{};
    if (::ioctl(descriptor, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

} // namespace

// snabber-cli: The File Snabber's split and join from the command line.
int main(int argc, char *argv[])
{
    openIfClosed(STDIN_FILENO, O_RDONLY);
    const bool outputClosed = openIfClosed(STDOUT_FILENO, O_WRONLY);
    const bool messagesClosed = openIfClosed(STDERR_FILENO, O_WRONLY);

    QCoreApplication application(argc, argv);

    // The help and what is wrong with the arguments are said in the stored
    // language, as everything else is.
    {
        UpdReg store;
        LanguageIndex = ReadLanguage(store);
        QLocale::setDefault(LanguageLocale(LanguageIndex));
        Help().FillCatalogue(ReadEnding(store));
    }

    CliArguments arguments;
    if (!arguments.parse(QCoreApplication::arguments())) {
        const QByteArray text = (QStringLiteral("snabber-cli: ") + arguments.errorText()
                                 + QLatin1Char('\n') + CliArguments::tryHelpText()
                                 + QLatin1Char('\n'))
                                    .toUtf8();
        std::fputs(text.constData(), stderr);
        return 2;
    }

    CliRunner::Streams streams;
    streams.inputIsTerminal = ::isatty(STDIN_FILENO) == 1;
    streams.messagesAreTerminal = ::isatty(STDERR_FILENO) == 1;
    streams.messagesWidth = terminalWidth(STDERR_FILENO);
    streams.outputClosed = outputClosed;
    streams.messagesClosed = messagesClosed;
    return CliRunner(streams).run(arguments.request());
}
