#pragma once

#include "cli/CliArguments.h"
#include "jobs/SeriesChoice.h"

#include <QString>

#include <functional>
#include <optional>

struct Convert;

using CliSeries = ChosenSeries;

// Finds the series of the piece a request names, and counts it, as join,
// join --count and batch need it. Writes nothing itself: why a series
// cannot be used goes to the run's reports, and then nothing is returned.
class CliSeriesLocator
{
public:
    struct Reports
    {
        // A failure, said as an abnormal end of the run.
        std::function<void(const QString &text)> failure;
        // The piece's name is no piece's with that ending.
        std::function<void(const QString &piece, const QString &ending)> notAPiece;
    };

    // ending and pauseMode as the run uses them: given or stored.
    CliSeriesLocator(const CliRequest &request, const QString &ending, PauseMode pauseMode, Reports reports);

    // The series counted from piece 1 (or from a partly rebuilt file's end).
    std::optional<CliSeries> counted();
    // The series of a join whose length is given (--count).
    std::optional<CliSeries> ofCount();
    // The job of a join: the series (of the count given, else counted) and
    // the file to rebuild, or standard output, whose descriptor is given.
    // False when it cannot be restored.
    bool locateJoin(Convert &job, int outputDescriptor);

private:
    std::optional<CliSeries> chosen();
    bool countChosen(CliSeries &found);
    std::optional<CliSeries> failed(const CliSeries &series);

    const CliRequest &m_request;
    QString m_ending;
    PauseMode m_pauseMode;
    Reports m_reports;
};
