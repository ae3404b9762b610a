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

// Appends `line` as a new paragraph in the shown colour of `color` (an empty line gives an empty
// paragraph) and scrolls to the end.
void AddToLog(QTextEdit *log, const QString &line, const QColor &color);

}   // namespace LogColors
