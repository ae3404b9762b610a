/*
 * Works out the order of the compilation editor's folder list, the selection status text and what
 * opening a row does, all without a widget. SortedOrder builds one key per row, moves folders
 * ahead of files with a stable partition, and stable-sorts each group with the same rules
 * CompareRows applies to a single pair. Summarize adds up the selected rows, and SelectionText
 * turns that total into KB or MB with file and folder counts. OpenItem and OpenParentRow turn a
 * row into an OpenAction, using ParentPath and LastPathPart on backslash-separated paths.
 */
#include "common/editor/ListOrder.h"

#include "common/compilation/CompilationDocument.h"
#include "common/editor/ChangeJournal.h"

#include <QLocale>

#include <algorithm>
#include <numeric>

namespace editor {

namespace {

template <typename T>
int Cmp(const T &a, const T &b)
{
    // Only operator< is used, so this works for QString, qint64, bool and QDateTime alike; for
    // bool, false is the smaller, so Cmp(false, true) is -1.
    return a < b ? -1 : (b < a ? 1 : 0);
}

}   // namespace

int CompareRows(const ListRow &a, const ListRow &b, int column, const compilation::ItemDateFormat &dates)
{
    switch (column) {
    case ByName: return Cmp(a.caption.toUpper(), b.caption.toUpper());
    case BySize: return Cmp(a.size, b.size);
    case ByType: return Cmp(compilation::FoldName(a.typeName), compilation::FoldName(b.typeName));
    case ByDate: {
        // Returning 0 for a folder against a file gives no real order between them, which is why
        // SortedOrder never compares rows of different kinds.
        if (a.folder || b.folder)
            return 0;
        const QDateTime da = dates.Parse(a.date), db = dates.Parse(b.date);
        // An unreadable date sorts first: an invalid a against a valid b gives Cmp(false, true) =
        // -1, and two unreadable dates compare equal.
        if (!da.isValid() || !db.isValid())
            return Cmp(da.isValid(), db.isValid());
        return Cmp(da, db);
    }
    default: return 0;
    }
}

std::vector<int> SortedOrder(const std::vector<ListRow> &rows, const SortState &state, const compilation::ItemDateFormat &dates)
{
    std::vector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    // The keys are made once per row, not once per comparison.
    std::vector<QString> text;
    std::vector<QDateTime> parsed;
    if (state.column == ByName || state.column == ByType) {
        text.reserve(rows.size());
        for (const ListRow &r : rows)
            text.push_back(state.column == ByName ? r.caption.toUpper() : compilation::FoldName(r.typeName));
    } else if (state.column == ByDate) {
        parsed.reserve(rows.size());
        for (const ListRow &r : rows)
            parsed.push_back(r.folder ? QDateTime() : dates.Parse(r.date));
    }
    const auto compare = [&](size_t a, size_t b) {
        switch (state.column) {
        case ByName:
        case ByType: return Cmp(text[a], text[b]);
        case BySize: return Cmp(rows[a].size, rows[b].size);
        case ByDate:
            // Checking only rows[a] is enough because the partition below keeps folders and files
            // in separate ranges, so rows[b] is a folder exactly when rows[a] is.
            if (rows[a].folder)   // both are folders: no order by date
                return 0;
            if (!parsed[a].isValid() || !parsed[b].isValid())
                return Cmp(parsed[a].isValid(), parsed[b].isValid());
            return Cmp(parsed[a], parsed[b]);
        default: return 0;
        }
    };
    // Folders before files; each group is ordered on its own, so that the comparison only ever
    // meets rows of one kind (between a folder and a file the date comparison has no answer).
    const auto firstFile = std::stable_partition(order.begin(), order.end(), [&](int i) { return rows[size_t(i)].folder; });
    const auto byColumn = [&](int a, int b) {
        const int c = compare(size_t(a), size_t(b));
        // Descending flips the test instead of negating the result, so rows with c == 0 still keep
        // their input order in either direction.
        return state.descending ? c > 0 : c < 0;
    };
    // firstFile ends the folder range: for rows folder, file, folder the partition gives order 0,
    // 2, 1 with firstFile at position 2.
    std::stable_sort(order.begin(), firstFile, byColumn);
    std::stable_sort(firstFile, order.end(), byColumn);
    return order;
}

SelectionSummary Summarize(const std::vector<ListRow> &selected)
{
    SelectionSummary s;
    for (const ListRow &r : selected) {
        s.size += r.size;
        (r.folder ? s.folders : s.files) += 1;
    }
    return s;
}

namespace {

// The number with at most one decimal, trailing zero dropped ("1.5", "2").
QString OneDecimal(double v)
{
    QLocale loc;
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    QString s = loc.toString(v, 'f', 1);
    // The suffix uses the locale's decimal point, so "2,0" is trimmed in a comma locale too; for
    // example 1536 bytes gives "1.5", and 2048 bytes gives "2".
    const QString zero = loc.decimalPoint() + QLatin1Char('0');
    if (s.endsWith(zero))
        s.chop(zero.size());
    return s;
}

}   // namespace

QString SelectionText(const SelectionSummary &s, const SelectionWords &w)
{
    QString text = w.selected + QLatin1Char(' ');
    if (s.size == 0 && s.files == 0 && s.folders == 0)
        return text;
    // Totals below 1048576 bytes are shown in KB (512000 bytes gives "500 KB"), and larger ones in
    // MB (1572864 bytes gives "1.5 MB").
    if (s.size < 1048576)
        text += OneDecimal(double(s.size) / 1024.0) + QLatin1Char(' ') + w.kb;
    else
        text += OneDecimal(double(s.size) / 1048576.0) + QLatin1Char(' ') + w.mb;
    // With no files, only the folder count is shown, even when that count is 0 and only the size
    // is nonzero.
    if (s.files == 0)
        text += QStringLiteral(" (%1 %2)").arg(w.folders).arg(s.folders);
    else if (s.folders > 0)
        text += QStringLiteral(" (%1 %2, %3 %4)").arg(w.files).arg(s.files).arg(w.folders).arg(s.folders);
    else
        text += QStringLiteral(" (%1 %2)").arg(w.files).arg(s.files);
    return text;
}

QString ParentPath(const QString &path)
{
    const qsizetype cut = path.lastIndexOf(QLatin1Char('\\'));
    // The cut is -1 when there is no backslash and 0 for a top-level path such as "\a"; both give
    // the root "\".
    return cut <= 0 ? QStringLiteral("\\") : path.left(cut);
}

QString LastPathPart(const QString &path)
{
    if (path == QLatin1String("\\"))
        return {};
    // With no backslash, lastIndexOf returns -1, so the whole path is returned.
    return path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1);
}

OpenAction OpenItem(pugi::xml_node item)
{
    if (!item)
        return {};
    if (compilation::IsDir(item))
        return {OpenAction::EnterFolder, compilation::CompilationDocument::NodePath(item), {}};
    const QString source = compilation::Attr(item, "source");
    // A file with no source, or an imported one, gives the default Nothing action.
    if (source.isEmpty() || IsImported(item))
        return {};
    return {OpenAction::OpenFile, source, {}};
}

OpenAction OpenParentRow(const QString &currentPath)
{
    if (currentPath == QLatin1String("\\"))
        return {};
    // The name of the folder being left is passed along, so that the parent view can select it.
    return {OpenAction::GoToParent, ParentPath(currentPath), LastPathPart(currentPath)};
}

}   // namespace editor
