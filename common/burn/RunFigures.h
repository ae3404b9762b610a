// The figures and texts of a burn run and the decisions at its end: the log header, the progress
// display, the average speed and remaining time, the preparation outcome, the totals and what the
// end of a copy does.
#pragma once

#include "common/burn/BurnLog.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace burn {

using LogLines = std::vector<std::pair<QString, LogKind>>;

// Bytes formatted with grouping ("#,0"), in the user's locale.
QString GroupedNumber(qint64 value);
// The image size of the first progress line: MB up to 1,073,741,824 bytes, GB with two decimals above.
QString ImageSizeText(double imageSize);
// "1234 files (700 MB)".
QString FilesLine(qint64 totalFiles, double imageSize);
// The three header lines of an empty log: caption; drive entry; disc type, file system and speed
// (without a file-system text: disc type and speed).
QStringList LogHeader(const QString &caption, const QString &driveEntry, const QString &discType, const QString &fileSystemText,
                      int burnSpeedKbs);
// "Disc #1 of 3".
QString CopyLine(int copyIndex, int copies);

// What the 100-ms progress timer shows.
struct ProgressView {
    std::optional<int> buffer;        // device buffer in percent, when at most 100
    std::optional<int> disc;          // disc percent, when at most 100
    QString action;                   // str_Writing + " " + disc + "%" (with disc)
    QString caption;                  // "n% " + the job's caption
    std::optional<QString> written;   // "350 of 700 MB written", while written <= image size
};
// `barPosition`: the disc bar's position before this update.
ProgressView ProgressFigures(float percent, float deviceBuffer, double bytesWritten, double imageSize, bool finalizing,
                             int barPosition, const QString &writingText, const QString &mainCaption);

// Elapsed seconds as a time of day "hh:mm:ss" (starting again at 00:00:00 after 24 hours).
QString ElapsedText(qint64 seconds);

// Average speed and remaining time are measured from the first 10,000,000 bytes on.
inline constexpr double kSpeedStartBytes = 10000000.0;
// "8.2x (11357 KB/s)": bytes past the start mark per second of `ticks`, in units of `speedUnit`
// KB/s. None while nothing can be computed (no tick, no unit, not past the mark).
std::optional<QString> AverageSpeedText(double bytesWritten, qint64 ticks, int speedUnit);
// Seconds still to go at the measured pace; none while not past the mark or without a tick.
std::optional<qint64> RemainingSeconds(double bytesWritten, double imageSize, qint64 ticks);

// After the preparation window closed.
struct PrepareOutcome {
    enum Kind { Start, Cancelled, Failed } kind = Start;
    QString line;     // the red log line (with time), empty for Start
    QString action;   // the action text, empty for Start
};
// Tested in this order: cancelled, the engine's error (175 and 145 explained), the walk's errors.
PrepareOutcome DecidePrepareOutcome(bool cancelled, int lastError, const QString &lastErrorText, int prepareErrors);

// The totals, written only when the log holds more than seven lines; without an average speed
// (nothing was written) the time alone.
LogLines TotalsLines(int logLineCount, const QString &elapsedText, const QString &averageSpeedText);

// The end of one copy of a job.
struct FinishInput {
    bool prepareCancelled = false;
    bool eject = false;            // setting Eject
    bool saveLogSetting = false;   // setting SaveLog
    bool shutDownTicked = false;
    bool exitSwitch = false;   // "-X" on the command line
    int copy = 0;              // index of the copy just finished
    int copies = 1;
};
struct FinishSteps {
    bool unlock = false;
    bool eject = false;
    bool saveLog = false;
    bool nextCopy = false;   // run the before-burn checks for copy + 1
    bool shutDown = false;
    bool close = false;
    int nextCopyIndex = 0;   // int_Copy afterwards
};
FinishSteps DecideFinish(const FinishInput &in);

}   // namespace burn
