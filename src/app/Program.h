#pragma once

#include "split/Convert.h"
#include "i18n/Help.h"
#include "settings/UpdReg.h"

#include <QString>
#include <QStringList>

#include <memory>

class DialogServices;
class QtDialogServices;
class TFrmBaseSize;
class TFrmFileType;
class TMain;
class TMemory;
class TfrmDisk;
class TfrmHint;

// The program-wide objects and the windows, built in the order the program
// starts them and destroyed in reverse: first the job record, the catalogue
// operations and the stores, then the main window and its hidden dialogs.
class Program
{
public:
    // With no dialog services given, the real Qt dialogs are used.
    explicit Program(DialogServices *dialogs = nullptr);
    ~Program();

    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    Convert job;
    Help help;
    UpdReg mainStore;
    UpdReg memoryStore;

    DialogServices &dialogs() { return *m_dialogs; }
    TMain &main() { return *m_main; }
    TfrmDisk &disk() { return *m_disk; }
    TfrmHint &hint() { return *m_hint; }
    TMemory &memory() { return *m_memory; }
    TFrmBaseSize &baseSize() { return *m_baseSize; }
    TFrmFileType &fileType() { return *m_fileType; }

private:
    std::unique_ptr<QtDialogServices> m_ownDialogs;
    DialogServices *m_dialogs;
    std::unique_ptr<TMain> m_main;
    std::unique_ptr<TfrmDisk> m_disk;
    std::unique_ptr<TfrmHint> m_hint;
    std::unique_ptr<TMemory> m_memory;
    std::unique_ptr<TFrmBaseSize> m_baseSize;
    std::unique_ptr<TFrmFileType> m_fileType;
};

// The file named on the window program's command line, after Qt has taken
// its own options: the first argument that is not an option ("--" ends the
// options), or an empty text. Other options and further arguments are ignored.
QString CommandLineFile(const QStringList &arguments);
