#include "CliArguments.h"
#include "CliRunner.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

// snabber-cli: The File Snabber's split and join from the command line.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);

    CliArguments arguments;
    if (!arguments.parse(QCoreApplication::arguments())) {
        const QByteArray text = (QStringLiteral("snabber-cli: ") + arguments.errorText()
                                 + QStringLiteral("\nTry 'snabber-cli --help'.\n"))
                                    .toUtf8();
        std::fputs(text.constData(), stderr);
        return 2;
    }

    CliRunner::Streams streams;
    streams.inputIsTerminal = ::isatty(STDIN_FILENO) == 1;
    streams.messagesAreTerminal = ::isatty(STDERR_FILENO) == 1;
    return CliRunner(streams).run(arguments.request());
}
