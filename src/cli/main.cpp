#include "CliArguments.h"
#include "CliRunner.h"

#include "Help.h"
#include "MessageTexts.h"
#include "StoredValues.h"
#include "UpdReg.h"

#include <QCoreApplication>
#include <QLocale>

#include <cstdio>
#include <unistd.h>

// snabber-cli: The File Snabber's split and join from the command line.
int main(int argc, char *argv[])
{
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
    return CliRunner(streams).run(arguments.request());
}
