#pragma once

#include "jobs/JobOutcome.h"
#include "join/SeriesFolder.h"

#include <memory>

class Convert;
class JobQuestions;
class SplitCheck;
class SplitRecovery;

struct SplitSettings
{
    TransferOptions transfer;     // its check is the job's own
    bool writeCheckFile = true;
    int recovery = 0;             // recovery files for any this many lost pieces; 0 none
};

// A split, from a planned job to its outcome, the same for the window and the
// command line: the checks before anything is written (a big file that bears
// the name of one of its pieces, an earlier series in the way), the copy with
// the check file's sums, the check file, the earlier pieces beyond the new
// series, and the texts of the outcome. The transfer may run on another
// thread than prepare and finish. The job record must outlive it.
class SplitJob
{
public:
    SplitJob(Convert &job, const SplitSettings &settings);
    ~SplitJob();

    // False when nothing is to be written: outcome() says why.
    bool prepare(JobQuestions &questions);
    // The copy; job.Ui shows it.
    TransferResult transfer();
    // After the transfer (or a refusal): the check file, the earlier pieces
    // beyond the new series, and the outcome's texts.
    const JobOutcome &finish();
    const JobOutcome &outcome() const { return m_outcome; }

private:
    // The earlier series' pieces beyond the new one; those left in place
    // go to the outcome.
    void removeEarlierBeyond();
    // The recovery files once the pieces are written: with pauses, each
    // asked for on its medium as a piece is.
    int finishRecovery(int code);

    Convert &m_job;
    SplitSettings m_settings;
    EarlierSeries m_earlier;
    std::unique_ptr<SplitCheck> m_check;
    std::unique_ptr<SplitRecovery> m_recovery;
    int m_recoveryResult = -1;    // SplitRecovery::Result, once written
    int m_checkResult = -1;       // the check file's SplitCheck::Result, once written
    bool m_bigKept = false;       // the big file stayed: its check file could not be written,
                                  // or an earlier piece beyond the new series not removed
    bool m_keptForRecovery = false;   // or its recovery files
    bool m_earlierRemoved = false;   // the earlier pieces beyond the new series were removed
    JobOutcome m_outcome;
};
