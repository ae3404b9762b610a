/*
 * MakeCapacityRow creates the capacity row's widgets, all children of the row, and hands them back
 * through the reference parameters. TListNote is a child frame laid over a list. It filters events
 * of both its label and that list: a release on the label emits clicked, and a resize of the list
 * centres the note again.
 */
#include "common/services/ProjectPanel.h"

#include "common/services/ProgressWheel.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace services {

// The `more` widgets go to the end of the row in list order; the layout reparents them into the
// row.
QFrame *MakeCapacityRow(QWidget *parent, ProgressWheel *&prg_Data, QLabel *&lbl_Total, QLabel *&lbl_Free, QLabel *&lbl_Current,
                        QComboBox *&cb_Disc, const QList<QWidget *> &more)
{
    auto *row = new QFrame(parent);
    auto *layout = new QHBoxLayout(row);
    prg_Data = new ProgressWheel(row);
    prg_Data->setObjectName(QStringLiteral("prg_Data"));
    prg_Data->setFixedSize(56, 56);
    cb_Disc = new QComboBox(row);
    cb_Disc->setObjectName(QStringLiteral("cb_Disc"));
    // `texts` has no parent of its own; addLayout below puts it into the row's layout. The labels
    // stack in the order they are created: Total, Free, Current.
    auto *texts = new QVBoxLayout;
    const auto label = [row, texts](const char *name) {
        auto *l = new QLabel(row);
        l->setObjectName(QString::fromLatin1(name));
        texts->addWidget(l);
        return l;
    };
    lbl_Total = label("lbl_Total");
    lbl_Free = label("lbl_Free");
    lbl_Current = label("lbl_Current");
    layout->addWidget(prg_Data);
    // Stretch 1 gives the labels all the spare width, so the wheel and the disc list keep their
    // size.
    layout->addLayout(texts, 1);
    layout->addWidget(cb_Disc);
    for (QWidget *w : more)
        layout->addWidget(w);
    return row;
}

}   // namespace services

TListNote::TListNote(QWidget *list) : QFrame(list)
{
    // The note is a child of the list, so the coordinates of move() in Place are relative to the
    // list.
    setObjectName(QStringLiteral("pnl_Note"));
    auto *layout = new QHBoxLayout(this);
    lbl_Note = new QLabel(this);
    lbl_Note->setObjectName(QStringLiteral("lbl_Note"));
    lbl_Note->setStyleSheet(QStringLiteral("color: #808080; text-decoration: underline;"));
    lbl_Note->setCursor(Qt::PointingHandCursor);
    lbl_Note->installEventFilter(this);
    layout->addWidget(lbl_Note);
    // Filtering the list's events lets the note follow the list's resizes without subclassing the
    // list.
    list->installEventFilter(this);
}

void TListNote::ShowFor(bool listEmpty)
{
    setVisible(listEmpty);
    // A hidden note is not moved; ShowFor places it when it shows again.
    if (listEmpty)
        Place();
}

void TListNote::Place()
{
    // adjustSize first, so that width() and height() fit the current text: a 120x20 note over a
    // 300x200 list goes to (90, 90).
    adjustSize();
    const QWidget *list = parentWidget();
    move((list->width() - width()) / 2, (list->height() - height()) / 2);
}

bool TListNote::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lbl_Note && event->type() == QEvent::MouseButtonRelease) {
        emit clicked();
        // Returning true consumes the release, so the label does nothing more with it.
        return true;
    }
    // Resizes while the note is hidden are skipped, since ShowFor places it again before it shows.
    if (watched == parentWidget() && event->type() == QEvent::Resize && !isHidden())
        Place();
    return QFrame::eventFilter(watched, event);
}
