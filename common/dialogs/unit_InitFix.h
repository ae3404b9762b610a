#pragma once
// Failure advice after a failed engine start-up: Tfrm_InitFix explains the failure text that
// Tfrm_Init left in the host's str_InitMessage (given as the dialog's caption) in coloured lines
// and suggests remedies.

#include "common/dialogs/DialogChrome.h"

#include <QColor>
#include <QDialog>
#include <QString>
#include <QVector>

class QLabel;
class TFoxBurnerSDK;
class QPushButton;
class QTextEdit;

namespace unit_InitFix {

// The administrators group of the original platform. On Linux the question it answers is
// whether this user may open the optical drives for writing.
inline constexpr int AdministratorsRID = 544;

// True when the user has the rights of the group `RID` (only AdministratorsRID is known).
bool IsUserAdmin(int RID);

struct AdviceLine {
    QString Text;
    QColor Color;
    bool operator==(const AdviceLine &) const = default;
};

struct Advice {
    QString Caption;   // window caption
    QString Message;   // the bold label
    QVector<AdviceLine> Lines;
};

// The engine's own account of a failed start-up: its error text, and whether the engine library
// itself could not be used (a case for reinstalling the suite).
struct EngineFault {
    QString Reason;
    bool Library = true;
    // From the engine's last error right after the failed start-up.
    static EngineFault Of(const TFoxBurnerSDK &sdk);
};

// What the dialog shows for `failureText`, given whether an optical drive is present and
// whether the user may access it; a failure other than "no drive" names the engine's reason.
Advice BuildAdvice(const QString &failureText, bool hasOpticalDrive, bool isAdmin, const EngineFault &fault = {});

}   // namespace unit_InitFix

class Tfrm_InitFix : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_InitFix(QWidget *owner);

    // True when the kernel lists an optical drive.
    static bool HasOpticalDrive();
    // Appends one line to mem_MainLog in the log colours.
    void AddToLog(const QString &Line, const QColor &Color);

    QLabel *lbl_Message;
    QTextEdit *mem_MainLog;
    QPushButton *btn_Close;
    // The engine's reason for the failure, set before the dialog is shown.
    unit_InitFix::EngineFault Fault;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_shown = false;
};
