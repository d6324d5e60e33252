#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <utility>

// A question a split or join asks before it writes anything, whose Yes
// replaces or leaves out files that are there: the front end asks it its own
// way (the window with a box that Enter answers No, the command line by its
// options) and formats the files named.
struct JobQuestion
{
    enum class Kind {
        ReplaceEarlierPieces,   // pieces of an earlier series lie where the split writes
        RestoreBeforeGap,       // the series stops at a gap with pieces beyond it
        ReplaceBigFile,         // a file is where the join rebuilds the big file
        GoOnFromPartial,        // a partly rebuilt file of the series is there: go on from it?
        GoOnUnchecked,          // the same, but the pieces it holds cannot be checked
        StartAgainBesidePartial,   // it cannot be used: start again, leaving it in place?
    };

    Kind kind;
    // ReplaceEarlierPieces: the first piece in the way; RestoreBeforeGap: the
    // missing piece; ReplaceBigFile: the file that would be replaced.
    QString first;
    // ReplaceEarlierPieces: the highest piece in the way (empty when it is the
    // first); RestoreBeforeGap: the highest piece beyond the gap.
    QString last;
    // ReplaceEarlierPieces: more pieces lie between first and last.
    bool more = false;
    // ReplaceEarlierPieces: those beyond the new series are deleted after it.
    bool higherGo = false;
    // ReplaceEarlierPieces: the pieces in the way that are symbolic links,
    // which are replaced themselves (what they point to is left alone).
    QStringList links{};
    // ReplaceBigFile: the size of the file there and of the file the series
    // makes (-1 when not known before the join: pieces measured on their media).
    qint64 existingSize = -1;
    qint64 newSize = -1;
    // ReplaceBigFile: the name holds a symbolic link, which is replaced
    // itself (what it points to is left alone).
    bool link = false;
    // The partly rebuilt file's questions (first names it): the piece the
    // join goes on from, and the lines that say what was found.
    int piece = 0;
    QString details{};
    // GoOnFromPartial: piece 1 is there, so that No starts again beside the file.
    bool canStartAgain = false;
};

class JobQuestions
{
public:
    virtual ~JobQuestions() = default;
    // Whether the job may go on.
    virtual bool ask(const JobQuestion &question) = 0;
};

// Questions answered by a function of the front end's.
class AnsweredBy final : public JobQuestions
{
public:
    explicit AnsweredBy(std::function<bool(const JobQuestion &)> answer) : m_answer(std::move(answer)) {}
    bool ask(const JobQuestion &question) override { return m_answer(question); }

private:
    std::function<bool(const JobQuestion &)> m_answer;
};
