#include "Program.h"

#include "BaseSize.h"
#include "DialogServices.h"
#include "Diskette.h"
#include "MainFrm.h"
#include "MemoryFrm.h"

Program::Program(DialogServices *dialogs)
{
    if (!dialogs) {
        m_ownDialogs = std::make_unique<QtDialogServices>();
        dialogs = m_ownDialogs.get();
    }
    m_dialogs = dialogs;

    m_main = std::make_unique<TMain>(job, help, mainStore, *m_dialogs);
    if (m_ownDialogs)
        m_ownDialogs->setParent(m_main.get());
    m_disk = std::make_unique<TfrmDisk>();
    m_memory = std::make_unique<TMemory>(memoryStore);
    m_baseSize = std::make_unique<TFrmBaseSize>();
    m_main->setDialogs({m_disk.get(), nullptr, m_memory.get(), m_baseSize.get(), nullptr});
}

Program::~Program()
{
    // Dialogs first, then the main window, then the program-wide objects.
    m_baseSize.reset();
    m_memory.reset();
    m_disk.reset();
    m_main.reset();
}
