#include "common/dialogs/LogColors.h"

#include <QApplication>
#include <QScrollBar>
#include <QStyle>
#include <QTextCursor>
#include <QTextEdit>

namespace LogColors {

QColor Shown(const QColor &passed, bool styled, const QColor &styledText)
{
    if (!styled)
        return passed;
    const QRgb rgb = passed.rgb();
    if (rgb == Normal.rgb())
        return styledText;
    if (rgb == Totals.rgb())
        return QColor(98, 162, 228);
    if (rgb == Success.rgb())
        return QColor(55, 221, 130);
    if (rgb == Error.rgb())
        return QColor(228, 97, 97);
    return passed;
}

bool IsStyled(const QTextEdit *log)
{
    const QColor standard = log->style()->standardPalette().color(QPalette::Base);
    return log->palette().color(QPalette::Base) != standard;
}

void AddToLog(QTextEdit *log, const QString &line, const QColor &color)
{
    const QColor shown = Shown(color, IsStyled(log), log->palette().color(QPalette::Text));
    QTextCursor cursor(log->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format = log->currentCharFormat();
    format.setForeground(shown);
    const bool first = log->document()->isEmpty() && log->document()->blockCount() == 1
                       && !log->property("qm_hasLines").toBool();
    if (!first)
        cursor.insertBlock(cursor.blockFormat(), format);
    cursor.setCharFormat(format);
    cursor.insertText(line, format);
    log->setProperty("qm_hasLines", true);
    if (QScrollBar *bar = log->verticalScrollBar())
        bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
}

} // namespace LogColors
