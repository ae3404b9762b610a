#include "common/dialogs/LogColors.h"

#include "common/unit_Translate.h"

#include <QApplication>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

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

QString ShownLine(const QString &line)
{
    if (line.size() <= kMaxShownChars)
        return line;
    const qsizetype keep = line.at(kMaxShownChars - 1).isHighSurrogate() ? kMaxShownChars - 1 : kMaxShownChars;
    const QStringView rest = QStringView(line).sliced(keep);
    // Characters, not 16-bit units: a character beyond 16 bits counts once.
    const qsizetype more = rest.size() - std::count_if(rest.begin(), rest.end(), [](QChar c) { return c.isLowSurrogate(); });
    return line.left(keep) + QStringLiteral("... ")
           + unit_Translate::Text("Messages2", "LineCut", "[cut here: %1 more characters]").arg(more);
}

namespace {

constexpr int kRefreshMs = 40;

// The lines that come within kRefreshMs of the first are laid out, painted and scrolled to at once
// after that time: the document holds each line as it comes, inside one edit block that defers the
// layout, and the log is not painted meanwhile.
void RefreshSoon(QTextEdit *log)
{
    static const QString name = QStringLiteral("qm_logRefresh");
    auto *timer = log->findChild<QTimer *>(name, Qt::FindDirectChildrenOnly);
    if (!timer) {
        timer = new QTimer(log);
        timer->setObjectName(name);
        timer->setSingleShot(true);
        timer->setInterval(kRefreshMs);
        QObject::connect(timer, &QTimer::timeout, log, [log] {
            QTextCursor(log->document()).endEditBlock();
            log->setUpdatesEnabled(true);
            if (QScrollBar *bar = log->verticalScrollBar())
                bar->setValue(bar->maximum());
        });
    }
    if (timer->isActive())
        return;
    QTextCursor(log->document()).beginEditBlock();
    log->setUpdatesEnabled(false);
    timer->start();
}

}   // namespace

void AddToLog(QTextEdit *log, const QString &line, const QColor &color)
{
    RefreshSoon(log);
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
    cursor.insertText(ShownLine(line), format);
    cursor.block().setUserState(1);
}

}   // namespace LogColors
