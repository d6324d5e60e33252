#pragma once

#include "cli/CliStream.h"
#include "transfer/TransferUi.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>

// The transfer engine's screen on a terminal. When the message stream is a
// terminal (and the run is not quiet) it keeps one progress line there: the
// percentage, the bytes done of the total, the speed and the time left (for
// a stream of unknown length the bytes done and the speed, as pv shows them),
// rewritten in place, never wider than the terminal, and taken off again when
// the transfer ends. With --verbose each piece is named on the output as it
// is begun. It asks the engine's questions on the message stream: answered
// Yes when every answer is to be Yes, read from the input when it is a
// terminal, and No otherwise. A question that comes again with nothing done
// in between (no space appeared on the disk) is answered No when every answer
// is to be Yes, since no one can change the disk. It has no piece list to keep.
class TerminalUi : public TransferUi
{
public:
    enum class Answers { AlwaysYes, AskTerminal, AlwaysNo };
    enum class Verbosity { Quiet, Normal, Verbose };
    // Milliseconds since any fixed moment.
    using Clock = std::function<qint64()>;

    struct Screen
    {
        std::FILE *input = nullptr;
        CliStream *output = nullptr;     // the --verbose lines
        CliStream *messages = nullptr;   // the progress line and the questions
        bool showProgress = false;       // the message stream is a terminal
        int width = 80;                  // its columns
    };

    TerminalUi(const Screen &screen, Answers answers, Verbosity verbosity = Verbosity::Normal);

    // The bytes the whole transfer moves; 0 shows the percentage alone.
    void setTotalBytes(qint64 total) { m_total = total; }
    // A stream's length is known only at its end: no percentage is shown.
    void setLengthUnknown(bool unknown) { m_lengthUnknown = unknown; }
    // What a --verbose line says before the piece's path.
    void setPieceText(const QString &text) { m_pieceText = text; }
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // Takes the progress line off the terminal; called after a transfer.
    void finish();

    void transferStarted() override;
    void progressed(int position, qint64 bytesDone, qint64 bytesTotal) override;
    void pieceStarted(int piece, const QString &path, qint64 size) override;
    Answer askYesNo(const QString &text, const QString &caption, Icon icon) override;

    // "1.5 MiB": a byte count for the progress line, with the decimal
    // separator and the space before the unit of the current language.
    static QString sizeText(qint64 bytes);
    // What stands between a number and its unit in the current language.
    static QString unitSpace();
    // "0:05", "12:34", "1:02:03".
    static QString durationText(qint64 seconds);

private:
    void write(const QString &text);
    // The fields of the progress line, the most important first.
    QStringList progressFields(qint64 now) const;
    void draw(qint64 now);
    void erase();
    qint64 now() const;

    Screen m_screen;
    Answers m_answers;
    Verbosity m_verbosity;
    Clock m_clock;
    qint64 m_total = 0;
    QString m_pieceText;
    int m_maximum = TransferProgressMaximum;
    int m_position = 0;        // the engine's last position
    qint64 m_bytesDone = 0;    // the bytes the engine reported done; 0: none reported
    qint64 m_drawnBytes = -1;
    bool m_lengthUnknown = false;
    qint64 m_streamed = 0;     // the bytes of a stream of unknown length so far
    qint64 m_drawnStreamed = -1;
    bool m_running = false;    // between the range and the engine's reset to 0
    qint64 m_started = 0;      // when the transfer began
    qint64 m_waited = 0;       // time spent on questions since
    qint64 m_drawn = -1;       // when the line was last drawn; -1: no line shown
    int m_drawnPosition = -1;
    qsizetype m_lineWidth = 0; // the width of the line on the terminal
    QString m_lastQuestion;    // since the last piece was begun
};
