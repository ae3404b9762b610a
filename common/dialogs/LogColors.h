#pragma once
// The colours of the coloured logs (the main window's log and the failure advice) and how they
// are shown: without a style as passed; under a style (the log's background is no longer the
// style's standard base colour) black becomes the style's text colour and blue, green and red
// lighter shades that read on a dark background. Any other colour passes unchanged.

#include <QColor>
#include <QString>

class QTextEdit;

namespace LogColors {

inline const QColor Normal{0, 0, 0};
inline const QColor Totals{0, 0, 255};
inline const QColor Success{0, 128, 0};
inline const QColor Error{255, 0, 0};
inline const QColor Navy{0, 0, 128};

// The colour shown for `passed`; `styledText` replaces black when `styled`.
QColor Shown(const QColor &passed, bool styled, const QColor &styledText);

// Whether a style has recoloured the log (its base colour differs from the standard one).
bool IsStyled(const QTextEdit *log);

// The longest line a log shows whole: a window lays out a line of a million characters for
// minutes. The job's log and log.txt keep every line whole.
inline constexpr qsizetype kMaxShownChars = 10000;

// `line` as the log shows it: up to kMaxShownChars characters whole, a longer one cut there
// (never within a character) with a note of how many characters were left out.
QString ShownLine(const QString &line);

// Appends `line` (as ShownLine gives it) as a new paragraph in the shown colour of `color` (an
// empty line gives an empty paragraph), and scrolls to the end. The document holds the line at
// once; the log is painted and scrolled within a few hundredths of a second, once for all the
// lines that came meanwhile, so that thousands of lines in quick succession do not each wait for a
// paint.
void AddToLog(QTextEdit *log, const QString &line, const QColor &color);

}   // namespace LogColors
