#pragma once

#include "JobOutcome.h"

#include <memory>

class Convert;
class JobQuestions;
class JoinCheck;

struct JoinSettings
{
    TransferOptions transfer;     // its check is the job's own
    bool useCheckFile = true;     // compare the series with its check file
};

// A join, from a located series to its outcome, the same for the window and
// the command line: the checks before anything is written (a big file that is
// one of the pieces, a series that does not match its check file, a gap, a
// file in the big file's place), the copy with each piece's sum checked, the
// check file's end with the pieces, and the texts of the outcome. The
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
    Convert &m_job;
    JoinSettings m_settings;
    std::unique_ptr<JoinCheck> m_check;
    JobOutcome m_outcome;
};
