#include "common/dialogs/LogColors.h"

#include <QApplication>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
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
    // The log's first line goes into the document's initial empty block; every block written
    // here is marked, so that an empty first line still counts as a line.
    const bool untouched = log->document()->isEmpty() && cursor.block().userState() == -1;
    if (!untouched)
        cursor.insertBlock(cursor.blockFormat(), format);
    cursor.setCharFormat(format);
    cursor.insertText(line, format);
    cursor.block().setUserState(1);
    if (QScrollBar *bar = log->verticalScrollBar())
        bar->setValue(bar->maximum());
}

}   // namespace LogColors
