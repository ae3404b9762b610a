/*
 * Shows a modal list of the disc's sessions. The list fills on the first 100 ms timer tick after
 * showing, and the timer stops at once. OK or a double click sets session_Yes and SessionToImport.
 * Cancel, Escape and the close box clear session_Yes. Choose runs the dialog and turns the outcome
 * into an optional session number.
 */
#include "datacompiler/editing/unit_Multisession.h"

#include "common/dialogs/DialogChrome.h"
#include "common/editor/SessionImport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

Tfrm_Multisession::Tfrm_Multisession(QWidget *owner, int firstSession, int lastSession)
    : QDialog(owner), m_first(firstSession), m_last(lastSession)
{
    setObjectName(QStringLiteral("frm_Multisession"));
    setWindowTitle(DialogChrome::Text("Captions2", "Multisession", "Multisession"));
    // A title bar with only a close box, without minimize or maximize buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(DialogChrome::IconFont());

    lbl_Message = new QLabel(DialogChrome::Text("v3.0", "MultisessionDisc", "The inserted disc contains data."), this);
    lbl_Message->setObjectName(QStringLiteral("lbl_Message"));
    QFont bold = lbl_Message->font();
    bold.setBold(true);
    lbl_Message->setFont(bold);
    lbl_Media = new QLabel(DialogChrome::Text("v3.0", "OkSession", "Click OK to continue multisession disc.") + QLatin1Char('\n')
                               + DialogChrome::Text("v3.0", "OkSession2", "Click Cancel to start new session."),
                           this);
    lbl_Media->setObjectName(QStringLiteral("lbl_Media"));
    lb_Sessions = new QListWidget(this);
    lb_Sessions->setObjectName(QStringLiteral("lb_Sessions"));
    btn_OK = new QPushButton(DialogChrome::Text("Buttons", "OK", "OK"), this);
    btn_OK->setObjectName(QStringLiteral("btn_OK"));
    btn_OK->setDefault(true);
    btn_Cancel = new QPushButton(DialogChrome::Text("Buttons", "Cancel", "Cancel"), this);
    btn_Cancel->setObjectName(QStringLiteral("btn_Cancel"));
    // The timer repeats by default; tmr_LoadTimer stops it, so it fires once per show.
    tmr_Load = new QTimer(this);
    tmr_Load->setInterval(100);

    connect(btn_OK, &QPushButton::clicked, this, &Tfrm_Multisession::btn_OKClick);
    connect(btn_Cancel, &QPushButton::clicked, this, &Tfrm_Multisession::btn_CancelClick);
    // A double click acts exactly like OK.
    connect(lb_Sessions, &QListWidget::itemDoubleClicked, this, &Tfrm_Multisession::btn_OKClick);
    connect(tmr_Load, &QTimer::timeout, this, &Tfrm_Multisession::tmr_LoadTimer);
    // Escape and the close box start a new session, as Cancel does.
    connect(this, &QDialog::rejected, this, [this] { session_Yes = false; });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_OK);
    buttons->addWidget(btn_Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbl_Message);
    layout->addWidget(lbl_Media);
    layout->addWidget(lb_Sessions, 1);
    layout->addLayout(buttons);
    resize(360, 260);
}

void Tfrm_Multisession::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    DialogChrome::CenterOnOwner(this);
    // Each show starts the timer again, so the list is rebuilt.
    tmr_Load->start();
}

void Tfrm_Multisession::tmr_LoadTimer()
{
    tmr_Load->stop();
    LoadSessions();
}

void Tfrm_Multisession::LoadSessions()
{
    // The list is cleared first, so a second load adds no duplicate entries.
    lb_Sessions->clear();
    lb_Sessions->addItems(editor::SessionChoiceEntries(m_first, m_last));
    // Selects the last row, the last session; on an empty list the row is -1, meaning no
    // selection.
    lb_Sessions->setCurrentRow(lb_Sessions->count() - 1);
}

void Tfrm_Multisession::btn_OKClick()
{
    // OK before the list is loaded (or on an empty one) continues the last session.
    const int row = lb_Sessions->currentRow();
    // The row is turned into a session number counting from m_first; with no current row, m_last
    // is used.
    SessionToImport = row >= 0 ? editor::SessionOfChoice(m_first, row) : m_last;
    session_Yes = true;
    accept();
}

void Tfrm_Multisession::btn_CancelClick()
{
    session_Yes = false;
    reject();
}

std::optional<int> Tfrm_Multisession::Choose(QWidget *owner, int firstSession, int lastSession)
{
    Tfrm_Multisession dlg(owner, firstSession, lastSession);
    // The exec result is ignored; session_Yes alone decides.
    dlg.exec();
    if (!dlg.session_Yes)
        return std::nullopt;
    return dlg.SessionToImport;
}
