#pragma once

#include "TransferUi.h"

#include <QString>

#include <cstdio>

// The transfer engine's screen on a terminal. Shows the percentage done on
// the error stream when asked to (the stream is a terminal), rewriting one
// line only when the figure changes, and asks the engine's questions there:
// answered Yes when every answer is to be Yes, read from the input when it is
// a terminal, and No otherwise. A question that comes again with nothing done
// in between (no space appeared on the disk) is answered No when every answer
// is to be Yes, since no one can change the disk. It has no piece list to keep.
class TerminalUi : public TransferUi
{
public:
    enum class Answers { AlwaysYes, AskTerminal, AlwaysNo };

    TerminalUi(std::FILE *input, std::FILE *messages, bool showProgress, Answers answers);

    // Removes the percentage from the terminal; called after a transfer.
    void finish();

    void progressed(int position, qint64 bytesDone, qint64 bytesTotal) override;
    void pieceStarted(int, const QString &, qint64) override { m_lastQuestion.clear(); }
    Answer askYesNo(const QString &text, const QString &caption, Icon icon) override;

private:
    void write(const QString &text);
    void erasePercentage();

    std::FILE *m_input;
    std::FILE *m_messages;
    bool m_showProgress;
    Answers m_answers;
    int m_shownPercent = -1;   // -1: nothing on the line
    QString m_lastQuestion;    // since the last piece was begun
};
