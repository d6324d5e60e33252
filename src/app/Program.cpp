#include "app/Program.h"

#include "dialogs/BaseSize.h"
#include "dialogs/DialogServices.h"
#include "dialogs/Diskette.h"
#include "dialogs/FileType.h"
#include "dialogs/Hint.h"
#include "app/MainFrm.h"
#include "dialogs/MemoryFrm.h"

Program::Program(DialogServices *dialogs)
{
    if (!dialogs) {
        m_ownDialogs = std::make_unique<QtDialogServices>();
        dialogs = m_ownDialogs.get();
    }
    m_dialogs = dialogs;
    UpdReg::BeginRun();

    m_main = std::make_unique<TMain>(job, help, mainStore, *m_dialogs);
    if (m_ownDialogs)
        m_ownDialogs->setParent(m_main.get());
    m_disk = std::make_unique<TfrmDisk>();
    m_hint = std::make_unique<TfrmHint>(*m_dialogs);
    m_memory = std::make_unique<TMemory>(memoryStore);
    m_baseSize = std::make_unique<TFrmBaseSize>(*m_dialogs);
    m_fileType = std::make_unique<TFrmFileType>(*m_dialogs);
    // The dialogs' handlers go through the main window's command wrapper.
    const CommandRunner runner = [main = m_main.get()](const std::function<void()> &handler) {
        main->runCommand(handler);
    };
    m_memory->setCommandRunner(runner);
    m_baseSize->setCommandRunner(runner);
    m_fileType->setCommandRunner(runner);
    m_main->setDialogs({m_disk.get(), m_hint.get(), m_memory.get(), m_baseSize.get(),
                        m_fileType.get()});
}

Program::~Program()
{
    // Dialogs first, then the main window, then the program-wide objects.
    m_fileType.reset();
    m_baseSize.reset();
    m_memory.reset();
    m_hint.reset();
    m_disk.reset();
    m_main.reset();
}

QString CommandLineFile(const QStringList &arguments)
{
    bool options = true;
    for (qsizetype n = 1; n < arguments.size(); ++n) {
        const QString &argument = arguments[n];
        if (options && argument == QLatin1String("--"))
            options = false;
        else if (!argument.isEmpty() && !(options && argument.startsWith(QLatin1Char('-'))))
            return argument;
    }
    return QString();
}
