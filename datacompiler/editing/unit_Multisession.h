// The session choice of a disc with several sessions: one entry per session, "Load data from
// session #n" for the older ones and "Continue multisession disc" for the last, which is selected.
// OK (or a double click) continues the chosen session, Cancel starts a new session.
#pragma once

#include <QDialog>

#include <optional>

class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

class Tfrm_Multisession : public QDialog {
    Q_OBJECT
public:
    // The disc's sessions, from the medium information.
    Tfrm_Multisession(QWidget *owner, int firstSession, int lastSession);

    QLabel *lbl_Message;
    QLabel *lbl_Media;
    QListWidget *lb_Sessions;
    QPushButton *btn_OK;
    QPushButton *btn_Cancel;
    QTimer *tmr_Load;

    // The outcome: whether to continue, and the session chosen.
    bool session_Yes = false;
    int SessionToImport = 0;

    void btn_OKClick();
    void btn_CancelClick();

    // Shows the window modally; the chosen session, or none for a new session.
    static std::optional<int> Choose(QWidget *owner, int firstSession, int lastSession);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void tmr_LoadTimer();
    void LoadSessions();

    int m_first;
    int m_last;
};
