/*
 * Builds the texts and figures a burn run shows and logs, and decides what happens when the
 * preparation ends and when a copy ends. Every function takes plain values and returns the text or
 * the decision, so none of them keeps state between calls. Translated words come from the language
 * file through T, with an English default. ProgressFigures, AverageSpeedText and RemainingSeconds
 * share the MB divisor and the kSpeedStartBytes mark, so the written figure, the speed and the
 * remaining time are all derived from the same byte count.
 */
#include "common/burn/RunFigures.h"

#include "common/unit_Translate.h"

#include <QLocale>

#include <cmath>

namespace burn {

QString ElapsedText(qint64 seconds)
{
    // Double modulo folds negative values into one day as well: -1 gives 86399, shown as
    // "23:59:59", and 90061 gives 3661, shown as "01:01:01".
    const qint64 s = ((seconds % 86400) + 86400) % 86400;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

namespace {
constexpr auto T = unit_Translate::Text;   // a text of the language file, with its English default
constexpr double kMB = 1048576.0;
constexpr double kGB = 1073741824.0;
}   // namespace

QString GroupedNumber(qint64 value)
{
    QLocale locale;
    // Resetting the options to the defaults keeps the group separator, so 1234567 shows as
    // "1,234,567" in an English locale.
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale.toString(value);
}

QString ImageSizeText(double imageSize)
{
    // Exactly 1 GiB still shows in MB. 734003200 bytes give 700 and "700 MB". 1610612736 bytes go
    // to the GB branch and give "1.50 GB".
    if (imageSize <= kGB)
        return GroupedNumber(std::llround(imageSize / kMB)) + QLatin1Char(' ') + T("Strings2", "MB", "MB");
    return QLocale().toString(imageSize / kGB, 'f', 2) + QLatin1Char(' ') + T("Strings2", "GB", "GB");
}

QString FilesLine(qint64 totalFiles, double imageSize)
{
    return QString::number(totalFiles) + QLatin1Char(' ') + T("v8.0", "files", "files") + QStringLiteral(" (")
           + ImageSizeText(imageSize) + QLatin1Char(')');
}

QStringList LogHeader(const QString &caption, const QString &driveEntry, const QString &discType, const QString &fileSystemText,
                      int burnSpeedKbs)
{
    // The trailing comma belongs to the file-system part, so an empty file-system text leaves
    // "DVD-R, 5540 KB/s" with no double separator.
    const QString fs = fileSystemText.isEmpty() ? QString() : fileSystemText + QStringLiteral(", ");
    return {caption, driveEntry,
            discType + QStringLiteral(", ") + fs + QString::number(burnSpeedKbs) + QLatin1Char(' ')
                + T("Strings", "KBS", "KB/s")};
}

QString CopyLine(int copyIndex, int copies)
{
    // copyIndex is zero-based, so index 0 of 3 reads "Disc #1 of 3".
    return T("Menus", "Disc", "Disc") + QStringLiteral(" #") + QString::number(copyIndex + 1) + QLatin1Char(' ')
           + T("Strings", "Of", "of") + QLatin1Char(' ') + QString::number(copies);
}

ProgressView ProgressFigures(float percent, float deviceBuffer, double bytesWritten, double imageSize, bool finalizing,
                             int barPosition, const QString &writingText, const QString &mainCaption)
{
    ProgressView v;
    // Each figure outside 0..100, including a negative placeholder, leaves its optional field
    // empty rather than clamping it.
    const long buffer = std::lrint(deviceBuffer);   // halves to the even neighbour
    const long disc = std::lrint(percent);
    if (buffer >= 0 && buffer <= 100)
        v.buffer = int(buffer);
    // When the disc percent is out of range, the caption keeps the bar's previous position, and
    // action stays empty.
    int bar = barPosition;
    if (disc >= 0 && disc <= 100) {
        v.disc = int(disc);
        bar = int(disc);
        v.action = writingText + QLatin1Char(' ') + QString::number(disc) + QLatin1Char('%');
    }
    // Finalizing forces "100%" even while the engine still reports a lower percent.
    v.caption = (finalizing || bar >= 100 ? QStringLiteral("100") : QString::number(bar)) + QStringLiteral("% ") + mainCaption;
    // Once bytesWritten passes imageSize, the written text is left empty instead of showing more
    // than the total.
    if (bytesWritten <= imageSize)
        v.written = GroupedNumber(std::llround(bytesWritten / kMB)) + QLatin1Char(' ') + T("Strings", "Of", "of")
                    + QLatin1Char(' ') + GroupedNumber(std::llround(imageSize / kMB)) + QLatin1Char(' ')
                    + T("Strings", "Written", "MB written");
    return v;
}

std::optional<QString> AverageSpeedText(double bytesWritten, qint64 ticks, int speedUnit)
{
    const double past = bytesWritten - kSpeedStartBytes;
    if (ticks <= 0 || speedUnit <= 0 || past <= 0)
        return std::nullopt;
    // This is the pace in KB per tick, counted only from the start mark. For example, 153,600,000
    // bytes past the mark over 100 ticks give 1500. With a speedUnit of 150 the factor is 10.0,
    // and after the chop it reads "10x (1500 KB/s)".
    const double kbs = past / double(ticks) / 1024.0;
    QString factor = QLocale().toString(kbs / speedUnit, 'f', 1);
    // The check uses the locale's decimal point, so both "10.0" and "10,0" lose their zero decimal
    // but "8.2" keeps its decimal.
    const QString zero = QLocale().decimalPoint() + QLatin1Char('0');
    if (factor.endsWith(zero))
        factor.chop(zero.size());
    return factor + QStringLiteral("x (") + QString::number(std::llround(kbs)) + QLatin1Char(' ') + T("Strings", "KBS", "KB/s")
           + QLatin1Char(')');
}

std::optional<qint64> RemainingSeconds(double bytesWritten, double imageSize, qint64 ticks)
{
    const double past = bytesWritten - kSpeedStartBytes;
    if (ticks <= 0 || past <= 0)
        return std::nullopt;
    // The total time is extrapolated from the pace past the mark, and the ticks spent so far are
    // subtracted. For example, 100 ticks for 200 MB of a 700 MB image give 350 - 100 = 250.
    const double remaining = double(ticks) * imageSize / past - double(ticks);
    // This catches an infinite or NaN result from an extreme ratio. Negative results are then
    // clamped to 0.
    if (!std::isfinite(remaining))
        return std::nullopt;
    return std::max<qint64>(0, std::llround(remaining));
}

PrepareOutcome DecidePrepareOutcome(bool cancelled, int lastError, const QString &lastErrorText, int prepareErrors)
{
    const QString failed = T("v3.0", "PrepareFailed", "Prepare process failed");
    if (cancelled) {
        const QString text = T("Captions4", "Cancelled", "Operation cancelled by user");
        // The log line carries the time stamp, while the action text is the bare message.
        return {PrepareOutcome::Cancelled, Stamped(text), text};
    }
    if (lastError != 0) {
        QString detail;
        if (lastError == 175)
            detail = T("v17.7", "BigSize",
                       "ISO file system cannot handle any file with size more than 2GB. Switch to UDF only (without ISO9660).");
        else if (lastError == 145)
            detail = T("Messages", "NotEnough", "There is not enough space on the disc");
        else
            detail = QString::number(lastError) + QLatin1Char(' ') + lastErrorText;
        // The detail goes only into the log line. The action text stays the short "Prepare process
        // failed".
        return {PrepareOutcome::Failed, Stamped(failed + QStringLiteral(" (") + detail + QLatin1Char(')')), failed};
    }
    if (prepareErrors > 0)
        return {PrepareOutcome::Failed, Stamped(failed), failed};
    // A default outcome is Start with both texts empty.
    return {};
}

LogLines TotalsLines(int logLineCount, const QString &elapsedText, const QString &averageSpeedText)
{
    // With seven lines or fewer, nothing is returned at all, not even the time.
    if (logLineCount <= 7)
        return {};
    // The blank Normal lines before and after set the Totals lines apart from the rest of the log.
    LogLines lines{{QString(), LogKind::Normal},
                   {T("Strings", "TotalTime", "Total time:") + QLatin1Char(' ') + elapsedText, LogKind::Totals}};
    if (!averageSpeedText.isEmpty())
        lines.push_back({T("Strings", "AvSpeed", "Average write speed:") + QLatin1Char(' ') + averageSpeedText, LogKind::Totals});
    lines.push_back({QString(), LogKind::Normal});
    return lines;
}

FinishSteps DecideFinish(const FinishInput &in)
{
    FinishSteps s;
    // A cancelled preparation skips both unlocking and ejecting, whatever the Eject setting says.
    s.unlock = !in.prepareCancelled;
    s.eject = !in.prepareCancelled && in.eject;
    // For example, copy 0 of 2 gives a next index of 1 with nextCopy set, so shutDown and close
    // stay false. Copy 1 of 2 is the last one.
    s.nextCopyIndex = in.copy + 1;
    s.nextCopy = s.nextCopyIndex < in.copies;
    const bool last = !s.nextCopy;
    s.shutDown = last && in.shutDownTicked;
    s.close = last && (in.shutDownTicked || in.exitSwitch);
    // Closing always saves the log, even when the SaveLog setting is off.
    s.saveLog = in.saveLogSetting || s.close;
    return s;
}

}   // namespace burn
