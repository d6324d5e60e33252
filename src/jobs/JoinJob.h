#pragma once

#include "jobs/JobOutcome.h"

#include <functional>
#include <memory>

class Convert;
class FolderEntries;
class JobQuestions;
class JoinCheck;
struct KeptUnchecked;
class ResumedCheck;
struct ResumePlan;

struct JoinSettings
{
    TransferOptions transfer;     // its check is the job's own
    bool useCheckFile = true;     // compare the series with its check file
    // Start again in the series' partly rebuilt file, replacing it, instead
    // of going on from it.
    bool restart = false;
    // Over media: go on from a partly rebuilt file whose pieces no check
    // file turned up for, putting them in place unchecked.
    bool acceptUnchecked = false;
    // Without acceptUnchecked: asked on the transfer's thread when the last
    // piece is in and no check file turned up for the pieces taken from the
    // partly rebuilt file; true puts them in place unchecked. Unset, the
    // join fails there.
    std::function<bool()> askAcceptUnchecked = nullptr;
};

// A join, from a located series to its outcome, the same for the window and
// the command line: the checks before anything is written (a big file that is
// one of the pieces, a series that does not match its check file, an
// unfinished split of the file in the big file's place, a gap, a file in
// that place), going on from a partly rebuilt file a stopped join left, the
// copy with each piece's sum checked, the check file's end with the pieces,
// and the texts of the outcome. The
// transfer may run on another thread than prepare and finish. The job record
// must outlive it.
class JoinJob
{
public:
    JoinJob(Convert &job, const JoinSettings &settings);
    ~JoinJob();

    // False when nothing is to be written: outcome() says why.
    bool prepare(JobQuestions &questions);
    TransferResult transfer();
    const JobOutcome &finish();
    const JobOutcome &outcome() const { return m_outcome; }

private:
    bool refuse(const QString &text, const QString &caption = QString());
    bool decline();
    // Whether the series is an unfinished split of the file in the big
    // file's place: shorter than it, its first piece its first bytes.
    QString spelledOtherwiseBeyond(const FolderEntries &pieceFolder) const;
    bool unfinishedSplitInPlace() const;
    // The series' partly rebuilt files: which one to go on from or replace,
    // with the questions about it. False when the join is not to go ahead.
    bool choosePartial(JobQuestions &questions, const FolderEntries &pieceFolder);
    bool askAboutPartial(JobQuestions &questions, const ResumePlan &plan);
    bool takeOverMediaPartial(JobQuestions &questions, const QString &path);
    KeptUnchecked uncheckedAtEnd() const;
    bool askBeforeReplacing(JobQuestions &questions);
    void deleteResumedPieces();
    void keepOnlyPiecesBefore(int damaged);

    Convert &m_job;
    JoinSettings m_settings;
    std::unique_ptr<JoinCheck> m_check;
    std::unique_ptr<ResumePlan> m_resume;     // the partly rebuilt file gone on from
    std::unique_ptr<ResumedCheck> m_resumedCheck;
    QString m_replacePartial;
    QString m_leftOutNote;       // the pieces left out and rebuilt from the recovery files
    QString m_leftOutFailure;    // why they could not be
    FileOps::FileIdentity m_keptIdentity;     // the file m_replacePartial named when chosen
    QList<LeftBehind> m_leftAlone;            // partly rebuilt files not taken over, and why
    JobOutcome m_outcome;
};
