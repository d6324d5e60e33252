#include "TerminalUi.h"

#include "MessageTexts.h"

#include <QByteArray>

#include <utility>

namespace {

// The prompt and the answers written after a question.
constexpr int PromptMessage = 660;
constexpr int YesMessage = 661;
constexpr int NoTerminalMessage = 663;
constexpr int AskedAgainMessage = 664;

} // namespace

TerminalUi::TerminalUi(std::FILE *input, std::FILE *messages, bool showProgress,
                       Answers answers)
    : m_input(input)
    , m_messages(messages)
    , m_showProgress(showProgress)
    , m_answers(answers)
{
}

void TerminalUi::write(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_messages);
    std::fflush(m_messages);
}

void TerminalUi::progressed(int position, qint64, qint64)
{
    if (!m_showProgress)
        return;
    const int percent =
        int(qint64(qBound(0, position, TransferProgressMaximum)) * 100 / TransferProgressMaximum);
    if (percent == m_shownPercent)
        return;
    m_shownPercent = percent;
    write(QStringLiteral("\r%1%").arg(percent, 3));
}

void TerminalUi::erasePercentage()
{
    if (m_shownPercent < 0)
        return;
    write(QStringLiteral("\r    \r"));
    m_shownPercent = -1;
}

void TerminalUi::finish()
{
    erasePercentage();
}

TransferUi::Answer TerminalUi::askYesNo(const QString &text, const QString &caption, Icon)
{
    erasePercentage();
    const QString question = caption + QStringLiteral(": ") + text;
    if (m_answers == Answers::AlwaysYes) {
        if (question == std::exchange(m_lastQuestion, question)) {
            write(question + Msg(AskedAgainMessage) + QLatin1Char('\n'));
            return Answer::No;
        }
        write(question + Msg(YesMessage) + QLatin1Char('\n'));
        return Answer::Yes;
    }
    if (m_answers == Answers::AlwaysNo) {
        write(question + Msg(NoTerminalMessage) + QLatin1Char('\n'));
        return Answer::No;
    }
    for (;;) {
        write(question + Msg(PromptMessage));
        char line[256];
        if (!std::fgets(line, sizeof line, m_input)) {
            write(QStringLiteral("\n"));
            return Answer::No;
        }
        const QString reply = QString::fromLocal8Bit(line).trimmed().toLower();
        // Yes in the program's three languages.
        if (reply == QLatin1String("y") || reply == QLatin1String("yes")
            || reply == QLatin1String("j") || reply == QLatin1String("ja"))
            return Answer::Yes;
        if (reply == QLatin1String("n") || reply == QLatin1String("no")
            || reply == QLatin1String("nej") || reply == QLatin1String("nein"))
            return Answer::No;
    }
}
