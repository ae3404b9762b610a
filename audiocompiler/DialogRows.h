// The row of buttons under the pages of Sonvell's dialogs: OK (the default) and Cancel at the
// right, an optional button (Default) at the left.
#pragma once

class QDialog;
class QHBoxLayout;
class QPushButton;

namespace sonvell {

QHBoxLayout *OkCancelRow(QDialog *dialog, QPushButton *&ok, QPushButton *&cancel, QPushButton *left = nullptr);

}  // namespace sonvell
