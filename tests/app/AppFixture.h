#pragma once

#include "app/MainFrm.h"
#include "i18n/MessageTexts.h"
#include "app/Program.h"
#include "ScriptedDialogs.h"
#include "TestFiles.h"
#include "TestSettings.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// A fresh program on a fresh store, with scripted boxes and file dialogs.
struct AppFixture
{
    TestSettings settings;
    ScriptedDialogs dialogs;
    QTemporaryDir files;
    std::unique_ptr<Program> program;

    // Starts the program; settings stored before this are what it reads.
    TMain &start()
    {
        LanguageIndex = 0;
        program = std::make_unique<Program>(&dialogs);
        return program->main();
    }

    TMain &main() { return program->main(); }
    Convert &job() { return program->job; }

    QString path(const QString &name) const { return files.filePath(name); }

    static QByteArray pattern(qint64 size) { return TestFiles::pattern(size); }

    QString makeFile(const QString &name, const QByteArray &content) const
    {
        QFile file(path(name));
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return file.fileName();
    }

    static QByteArray read(const QString &file) { return TestFiles::readFile(file); }
};

// A split or restore runs on the window's worker thread; this lets the
// window's events run until it has ended and its outcome has been reported.
inline bool waitForTransfer(TMain &window, int milliseconds = 20000)
{
    return QTest::qWaitFor([&window] { return !window.transferRunning(); }, milliseconds);
}

// Runs action on the next modal window to appear (a dialog's exec()), then
// closes it if the action left it open.
inline void onNextModal(const std::function<void(QWidget *)> &action)
{
    auto *poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, action] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        poll->stop();
        poll->deleteLater();
        action(modal);
        if (QApplication::activeModalWidget() == modal)
            modal->close();
    });
    poll->start();
}
