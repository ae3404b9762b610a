// The context-menu helper's work: the files and folders chosen in the file manager become a data
// compilation of Corvale. One path goes on Corvale's command line; several go through the
// temporary list templist.tmp in the settings folder, which Corvale reads and deletes.
#pragma once

#include <QString>
#include <QStringList>

namespace openwith {

struct CorvaleStart {
    QStringList Arguments;   // Corvale's command line
    QStringList TempList;    // the lines of templist.tmp; empty when the list is not used
    QString Error;           // set when the paths cannot be handed over
};

// `paths` as the file manager gives them (absolute local paths).
CorvaleStart PlanCorvaleStart(const QStringList &paths);

// Writes `lines` to `folder`/templist.tmp (UTF-8, one path a line), replacing a list left behind.
bool WriteTempList(const QString &folder, const QStringList &lines, QString *error = nullptr);

// The whole helper: plans, writes the list to the settings folder and starts `programFolder`/corvale
// through the platform shell. Warns and returns non-zero when nothing could be started.
int Run(const QString &programFolder, const QStringList &paths);

}  // namespace openwith
