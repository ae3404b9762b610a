// The context-menu helper's work: the files and folders chosen in the file manager become a data
// compilation of Corvale. One path goes on Corvale's command line; several go through a
// temporary list of this hand-over's own in the settings folder ("templist-<unique>.tmp"), whose
// path Corvale gets and which it reads and deletes. Two hand-overs at once never share a list.
#pragma once

#include <QString>
#include <QStringList>

namespace openwith {

struct CorvaleStart {
    QStringList Arguments;   // Corvale's command line; with a list, its path is still to be added
    QStringList TempList;    // the lines of the list; empty when no list is used
    QString Error;           // set when the paths cannot be handed over
};

// `paths` as the file manager gives them (absolute local paths); `settingsFolder` is where lists
// go (a single path Corvale would read as a list goes through a list too).
CorvaleStart PlanCorvaleStart(const QStringList &paths, const QString &settingsFolder);

// Writes `lines` (UTF-8, one path a line) in full to a new list in `folder` whose name no other
// list has. Its path, or empty with `error` when it cannot be written (nothing is left then).
QString WriteTempList(const QString &folder, const QStringList &lines, QString *error = nullptr);

// The whole helper: plans, writes the list to the settings folder and starts `programFolder`/corvale
// through the platform shell. Warns and returns non-zero when nothing could be started.
int Run(const QString &programFolder, const QStringList &paths);

}   // namespace openwith
