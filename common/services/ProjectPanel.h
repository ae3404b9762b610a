// Parts of the project panel of a compilation program, the same in every compilation window: the
// capacity row under the list (the wheel, the totals' labels and the disc-size list) and the note
// in the middle of an empty list.
#pragma once

#include <QFrame>
#include <QList>

class QComboBox;
class QLabel;
class ProgressWheel;

namespace services {

// The capacity row: the wheel `prg_Data` (56 pixels square), the labels `lbl_Total`, `lbl_Free`
// and `lbl_Current` above each other, the disc-size list `cb_Disc`, then the widgets a program
// adds (its file-system list). The window connects them.
QFrame *MakeCapacityRow(QWidget *parent, ProgressWheel *&prg_Data, QLabel *&lbl_Total, QLabel *&lbl_Free, QLabel *&lbl_Current,
                        QComboBox *&cb_Disc, const QList<QWidget *> &more = {});

}   // namespace services

// The grey, underlined note in the middle of an empty list ("Click here to add files"). It keeps
// to the centre of the list when the list changes its size; a click on it is `clicked`.
class TListNote : public QFrame {
    Q_OBJECT
public:
    explicit TListNote(QWidget *list);

    QLabel *lbl_Note;

    // The note shows over an empty list only.
    void ShowFor(bool listEmpty);

signals:
    void clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Place();
};
