// The adding dialog: scans the paths of the main window's drop list into the current compilation
// folder (on the worker AddingWorker), shows the item in hand and the count, asks about name
// clashes and can be cancelled.
#pragma once

#include "common/compilation/AddingScan.h"
#include "common/mainwindow/AddingWorker.h"

#include <QDialog>
#include <QTimer>

#include <functional>

class QLabel;
class QPushButton;

class Tfrm_Adding : public QDialog, private compilation::AddingHost {
    Q_OBJECT
public:
    Tfrm_Adding(QWidget *owner, compilation::CompilationDocument &doc, pugi::xml_node target, compilation::Totals &totals,
                const QStringList &paths);

    QLabel *lbl_NameValue;
    QLabel *lbl_PathValue;
    QLabel *lbl_FilesCount;
    QLabel *lbl_WarningsCount;
    QPushButton *btn_Cancel;
    QTimer tmr_Scan;

    int int_YesNo = 0;   // last answer to the clash question (compilation::ClashAnswer)
    // Told of an existing item before an added one replaces it (the change journal of a
    // continued disc records it).
    std::function<void(pugi::xml_node existing)> OnReplacing;
    // An existing empty folder gives way to a dropped item of its name without the question (the
    // image maker, which keeps no change journal).
    bool ReplaceEmptyFolders = false;
    // Nobody answers (an unattended run): no clash question is asked (compilation::AddingScan).
    bool Unattended = false;
    const QStringList &Warnings() const { return m_warnings; }
    // What was asked for and could not be added.
    const QStringList &Errors() const { return m_errors; }
    qint64 FilesAdded() const { return m_files; }

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;   // Esc and Cancel request the stop

private:
    void ProcessDroppedFiles();
    void ScanFinished();
    compilation::ClashAnswer AskOverwrite(const QString &name) override;
    bool CanAsk() override { return !Unattended; }
    void ItemStarted(const QString &name, const QString &folder, qint64 filesAdded) override;
    void Replacing(pugi::xml_node existing) override;
    bool ReplacesWithoutQuestion(pugi::xml_node existing) override;

    compilation::CompilationDocument &m_doc;
    pugi::xml_node m_target;
    compilation::Totals &m_totals;
    QStringList m_paths;
    QStringList m_warnings;
    QStringList m_errors;
    qint64 m_files = 0;
    bool m_stop = false;
    bool m_done = false;
    mainwindow::AddingWorker *m_worker = nullptr;
    compilation::ItemDateFormat m_dates;
};
