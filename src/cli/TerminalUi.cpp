#include "cli/TerminalUi.h"

#include "i18n/MessageTexts.h"

#include <chrono>
#include <utility>

namespace {

// Message numbers of the catalogue used here.
constexpr int OfMessage = 703;
constexpr int LeftMessage = 704;
// The prompt and the answers written after a question.
constexpr int PromptMessage = 660;
constexpr int YesMessage = 661;
constexpr int NoTerminalMessage = 663;
constexpr int AskedAgainMessage = 664;

// The line is redrawn at most this often, but always when it reaches 100%.
constexpr qint64 RedrawMilliseconds = 200;
// Speed and time left are shown once the transfer has run this long.
constexpr qint64 SpeedAfterMilliseconds = 1000;

} // namespace

TerminalUi::TerminalUi(const Screen &screen, Answers answers, Verbosity verbosity)
    : m_screen(screen)
    , m_answers(answers)
    , m_verbosity(verbosity)
{
}

qint64 TerminalUi::now() const
{
    if (m_clock)
        return m_clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void TerminalUi::write(const QString &text)
{
    if (m_screen.messages)
        m_screen.messages->write(text);
}

QString TerminalUi::unitSpace()
{
    // A no-break space in Swedish and German, so that a number and its unit
    // stay together wherever the line breaks.
    return LanguageIndex == 1 || LanguageIndex == 2 ? QString(QChar(0x00A0)) : QStringLiteral(" ");
}

QString TerminalUi::sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + unitSpace() + QLatin1Char('B');
    static const char *const units[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    double value = double(bytes) / 1024;
    int unit = 0;
    while (value >= 1024 && unit < 5) {
        value /= 1024;
        ++unit;
    }
    QString number = QString::number(value, 'f', 1);
    if (LanguageIndex == 1 || LanguageIndex == 2)
        number.replace(QLatin1Char('.'), QLatin1Char(','));
    return number + unitSpace() + QLatin1String(units[unit]);
}

QString TerminalUi::durationText(qint64 seconds)
{
    const qint64 hours = seconds / 3600;
    const QString minutesAndSeconds = QStringLiteral("%1:%2")
                                          .arg(hours > 0 ? (seconds / 60) % 60 : seconds / 60,
                                               hours > 0 ? 2 : 1, 10, QLatin1Char('0'))
                                          .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return hours > 0 ? QString::number(hours) + QLatin1Char(':') + minutesAndSeconds : minutesAndSeconds;
}

QStringList TerminalUi::progressFields(qint64 now) const
{
    const qint64 elapsed = now - m_started - m_waited;
    if (m_streamed > 0 || m_lengthUnknown) {
        QStringList fields{sizeText(m_streamed)};
        if (elapsed >= SpeedAfterMilliseconds)
            fields << sizeText(qint64(double(m_streamed) * 1000 / double(elapsed))) + QStringLiteral("/s");
        return fields;
    }
    // Swedish and German set the per cent sign apart, as they do a unit.
    const QString percent = LanguageIndex == 1 || LanguageIndex == 2 ? unitSpace() + QLatin1Char('%')
                                                                     : QStringLiteral("%");
    // The bytes reported done say where the transfer stands; the engine's
    // position may be an estimate (a join of media that are not measured
    // yet), used where no bytes are reported.
    const bool byBytes = m_total > 0 && m_bytesDone > 0;
    const qint64 done = byBytes        ? qMin(m_bytesDone, m_total)
                        : m_total > 0  // total × position / maximum without overflow
                            ? m_total / m_maximum * m_position + m_total % m_maximum * m_position / m_maximum
                            : 0;
    const qint64 shownPercent = byBytes ? qint64(double(done) * 100 / double(m_total))
                                        : qint64(m_position) * 100 / m_maximum;
    QStringList fields{QStringLiteral("%1").arg(shownPercent, 3) + percent};
    if (m_total <= 0)
        return fields;
    fields << sizeText(done) + Msg(OfMessage) + sizeText(m_total);
    if (elapsed < SpeedAfterMilliseconds || done <= 0)
        return fields;
    const double speed = double(done) * 1000 / double(elapsed);
    fields << sizeText(qint64(speed)) + QStringLiteral("/s");
    if (m_position < m_maximum) {
        const qint64 left = qint64(double(m_total - done) / speed + 0.999);
        fields << durationText(left) + Msg(LeftMessage);
    }
    return fields;
}

void TerminalUi::draw(qint64 now)
{
    // A line as wide as the terminal would wrap, and \r would not reach its
    // start: what does not fit is left out, field by field.
    const qsizetype room = qMax(4, m_screen.width - 1);
    const QStringList fields = progressFields(now);
    QString line = fields.first();
    for (qsizetype n = 1; n < fields.size(); ++n) {
        if (line.size() + 2 + fields[n].size() > room)
            break;
        line += QStringLiteral("  ") + fields[n];
    }
    const qsizetype shorter = qMax<qsizetype>(0, m_lineWidth - line.size());
    write(QLatin1Char('\r') + line + QString(shorter, QLatin1Char(' ')));
    m_lineWidth = qMax(m_lineWidth, line.size());
    m_drawn = now;
    m_drawnPosition = m_position;
    m_drawnBytes = m_bytesDone;
    m_drawnStreamed = m_streamed;
}

void TerminalUi::erase()
{
    if (m_drawn < 0)
        return;
    write(QLatin1Char('\r') + QString(m_lineWidth, QLatin1Char(' ')) + QLatin1Char('\r'));
    m_drawn = -1;
    m_drawnPosition = -1;
    m_drawnBytes = -1;
    m_drawnStreamed = -1;
    m_lineWidth = 0;
}

void TerminalUi::transferStarted()
{
    m_position = 0;
    m_bytesDone = 0;
    m_streamed = 0;
    m_running = true;
    m_started = now();
    m_waited = 0;
}

void TerminalUi::progressed(int position, qint64 bytesDone, qint64 bytesTotal)
{
    // A stream of unknown length has no position: its bytes are shown.
    if (position == 0 && m_position == 0 && m_total <= 0 && bytesTotal < 0 && bytesDone > 0) {
        m_streamed = bytesDone;
        if (!m_running || !m_screen.showProgress || m_verbosity == Verbosity::Quiet
            || m_streamed == m_drawnStreamed)
            return;
        const qint64 at = now();
        if (m_drawn < 0 || at - m_drawn >= RedrawMilliseconds)
            draw(at);
        return;
    }
    // The engine knows the total once every piece is measured; a total given
    // before (the series counted) stands until then.
    if (bytesTotal > 0)
        m_total = bytesTotal;
    position = qBound(0, position, m_maximum);
    // The engine sets its bar back to 0 when the transfer ends; on the
    // terminal that takes the line away instead of showing 0% once more.
    if (position == 0 && m_position > 0) {
        m_position = 0;
        m_bytesDone = 0;
        m_running = false;
        erase();
        return;
    }
    m_position = position;
    if (bytesDone > 0)
        m_bytesDone = bytesDone;
    if (!m_running || !m_screen.showProgress || m_verbosity == Verbosity::Quiet)
        return;
    if (position == m_drawnPosition)
        return;
    const qint64 at = now();
    if (m_drawn >= 0 && at - m_drawn < RedrawMilliseconds && position != m_maximum)
        return;
    draw(at);
}

void TerminalUi::pieceStarted(int, const QString &path, qint64)
{
    m_lastQuestion.clear();
    if (m_verbosity != Verbosity::Verbose || !m_screen.output)
        return;
    const bool shown = m_drawn >= 0;
    erase();
    m_screen.output->write(m_pieceText + path + QLatin1Char('\n'));
    if (shown)
        draw(now());
}

void TerminalUi::finish()
{
    erase();
    m_running = false;
}

TransferUi::Answer TerminalUi::askYesNo(const QString &text, const QString &caption, Icon)
{
    const qint64 asked = now();
    // A line drawn a moment ago is brought up to date first, so that the
    // last figure before the question is where the transfer stands.
    if (m_drawn >= 0 && (m_position != m_drawnPosition || m_bytesDone != m_drawnBytes))
        draw(asked);
    erase();
    const auto answered = [&](Answer answer) {
        m_waited += now() - asked;
        return answer;
    };
    const QString question = caption + QStringLiteral(": ") + text;
    if (m_answers == Answers::AlwaysYes) {
        if (question == std::exchange(m_lastQuestion, question)) {
            write(question + Msg(AskedAgainMessage) + QLatin1Char('\n'));
            return answered(Answer::No);
        }
        if (m_verbosity != Verbosity::Quiet)
            write(question + Msg(YesMessage) + QLatin1Char('\n'));
        return answered(Answer::Yes);
    }
    if (m_answers == Answers::AlwaysNo) {
        write(question + Msg(NoTerminalMessage) + QLatin1Char('\n'));
        return answered(Answer::No);
    }
    for (;;) {
        write(question + Msg(PromptMessage));
        char line[256];
        if (!m_screen.input || !std::fgets(line, sizeof line, m_screen.input)) {
            write(QStringLiteral("\n"));
            return answered(Answer::No);
        }
        const QString reply = QString::fromLocal8Bit(line).trimmed().toLower();
        // Yes in the program's three languages.
        if (reply == QLatin1String("y") || reply == QLatin1String("yes")
            || reply == QLatin1String("j") || reply == QLatin1String("ja"))
            return answered(Answer::Yes);
        if (reply == QLatin1String("n") || reply == QLatin1String("no")
            || reply == QLatin1String("nej") || reply == QLatin1String("nein"))
            return answered(Answer::No);
    }
}
