#pragma once
// The frame both properties dialogs share: a 314 x 306 tool window titled "Properties" with the
// item's icon and name at the top, a form of read-only values with the priority list, the
// "Hidden" switch at the form's end and the OK button at the bottom right.

#include <QString>
#include <QVector>

class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace PropertiesChrome {

// Window name, flags, font, size and title of a properties dialog.
void SetUpWindow(QDialog *dialog, const char *objectName);

// The 32 x 32 icon label "img_Icon".
QLabel *IconLabel(QWidget *parent);

// A frameless read-only value box named `objectName`.
QLineEdit *ValueBox(QWidget *parent, const char *objectName);

// The priority list "cb_Priority" with the five levels, and its form caption.
QComboBox *PriorityBox(QWidget *parent);
QString PriorityCaption();

// The "Hidden" switch "chk_Hidden".
QCheckBox *HiddenBox(QWidget *parent);

// The default button "btn_OK".
QPushButton *OkButton(QWidget *parent);

struct Row {
    QString Caption;
    QWidget *Field;
};

// Lays out `dialog`: icon and name in the top line, then `rows` and the hidden switch as a form,
// then the OK button.
void Arrange(QDialog *dialog, QLabel *icon, QLineEdit *name, const QVector<Row> &rows, QCheckBox *hidden, QPushButton *ok);

}   // namespace PropertiesChrome
