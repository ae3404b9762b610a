/*
 * Implements the track list model: the rows live in m_rows as TrackRow values, and each editing
 * method pairs its change with the matching Qt begin/end or dataChanged signal so views stay in
 * step. Row lists from callers pass through RowSet, which sorts them and drops duplicates and
 * out-of-range indexes. The move and sort commands build a permutation and hand it to Reorder,
 * which rearranges the rows and moves the persistent indexes along. Append and SetRow clamp the
 * pause of the stored copy.
 */
#include "audiocompiler/TrackList.h"

#include "audiocompiler/AudioCapacity.h"

#include <QMimeData>

#include <algorithm>
#include <numeric>
#include <set>

namespace sonvell {

namespace {

// Keeps only indexes in 0..count-1, sorted and without duplicates: {3, 1, 3, 9} with count 4 gives
// {1, 3}.
std::set<int> RowSet(const QList<int> &rows, int count)
{
    std::set<int> set;
    for (int r : rows)
        if (r >= 0 && r < count)
            set.insert(r);
    return set;
}

}   // namespace

QString TrackRow::Name() const { return Performer.isEmpty() ? Title : Performer + QStringLiteral(" - ") + Title; }

// For example, 150 gives 99 and -5 gives 0.
int ClampPause(int seconds) { return std::clamp(seconds, 0, kMaxPause); }

int ParsePause(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // toInt fails on empty or non-numeric text, which gives 0; " 120 " gives 99.
    return ok ? ClampPause(value) : 0;
}

TrackListModel::TrackListModel(QObject *parent)
    : QAbstractItemModel(parent), m_headers{QStringLiteral("Title"), QStringLiteral("Track"), QStringLiteral("Length"),
                                            QStringLiteral("Source")}
{
}

int TrackListModel::Append(const TrackRow &row)
{
    const int at = Count();
    beginInsertRows({}, at, at);
    m_rows.append(row);
    // The stored copy is clamped, so Row(at).Pause can differ from row.Pause.
    m_rows.last().Pause = ClampPause(row.Pause);
    endInsertRows();
    return at;
}

void TrackListModel::SetRow(int row, const TrackRow &value)
{
    if (row < 0 || row >= Count())
        return;
    m_rows[row] = value;
    m_rows[row].Pause = ClampPause(value.Pause);
    // All columns are refreshed because the Track column's text depends on the performer and
    // title.
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void TrackListModel::Clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void TrackListModel::Remove(const QList<int> &rows)
{
    const std::set<int> set = RowSet(rows, Count());
    // Removing from the highest index down keeps the indexes still to be removed valid: {1, 3}
    // removes row 3 first, then row 1.
    for (auto it = set.rbegin(); it != set.rend(); ++it) {
        beginRemoveRows({}, *it, *it);
        m_rows.removeAt(*it);
        endRemoveRows();
    }
    // Every row after the first removed one has a new number.
    if (!set.empty() && *set.begin() < Count())
        emit dataChanged(index(*set.begin(), ColTrack), index(Count() - 1, ColTrack));
}

// No signal is sent because no column of data() shows the pause.
void TrackListModel::SetAllPauses(int seconds)
{
    for (TrackRow &r : m_rows)
        r.Pause = ClampPause(seconds);
}

QString TrackListModel::TrackText(int row) const
{
    // Pads to two digits: row 2 gives "03"; row 99 gives "100".
    const QString number = QStringLiteral("%1").arg(row + 1, 2, 10, QLatin1Char('0'));
    const QString name = m_rows.at(row).Name();
    return name.isEmpty() ? number : number + QStringLiteral(". ") + name;
}

qint64 TrackListModel::TotalSeconds() const
{
    qint64 total = 0;
    for (const TrackRow &r : m_rows)
        total += qint64(r.Seconds) + r.Pause;
    return total;
}

qint64 TrackListModel::DiscSeconds() const
{
    // CD audio runs at 75 sectors a second; 150 sectors are the two seconds before track 1.
    constexpr qint64 kSectorsPerSecond = 75, kLeadIn = 150;
    qint64 sectors = 0;
    for (int i = 0; i < Count(); ++i) {
        const TrackRow &r = m_rows[i];
        const qint64 pause = qint64(r.Pause) * kSectorsPerSecond;
        // The first track's pause counts for at least 150 sectors: pause 0 gives 150 and pause 3
        // gives 225.
        sectors += i == 0 ? std::max(pause, kLeadIn) : pause;
        sectors += r.Sectors > 0 ? r.Sectors : qint64(r.Seconds) * kSectorsPerSecond;
    }
    // Rounds up to whole seconds. One row with Sectors 0, Seconds 10 and Pause 0 gives 150 + 750 =
    // 900 sectors, or 12 seconds; 901 sectors would give 13.
    return (sectors + kSectorsPerSecond - 1) / kSectorsPerSecond;
}

QString TrackListModel::SelectionText(const QList<int> &rows, const SelectionWords &words) const
{
    const std::set<int> set = RowSet(rows, Count());
    if (set.empty())
        return {};
    // Each row counts once, even when listed twice.
    qint64 seconds = 0;
    for (int r : set)
        seconds += m_rows.at(r).Seconds;
    // Tracks2 is used for any count above 1; the count is never 0 here.
    return words.Selected + QLatin1Char(' ') + QString::number(set.size()) + QLatin1Char(' ')
           + (set.size() == 1 ? words.Track : words.Tracks2) + QStringLiteral(", ") + FormatSeconds(seconds) + QLatin1Char(' ');
}

QString TrackListModel::ClipboardText() const
{
    QString text;
    for (int i = 0; i < Count(); ++i) {
        const TrackRow &r = m_rows.at(i);
        const QString name = !r.Arranger.isEmpty() && !r.Composer.isEmpty() ? r.Arranger + QLatin1Char('-') + r.Composer
                                                                            : r.FileName;
        text += QStringLiteral("%1. ").arg(i + 1, 2, 10, QLatin1Char('0')) + name + QLatin1Char('\n');
    }
    return text;
}

bool TrackListModel::MoveUp(const QList<int> &selected)
{
    const std::set<int> set = RowSet(selected, Count());
    // Swapping upward in ascending order keeps adjacent selections together: {2, 3} gives 0,2,1,3
    // and then 0,2,3,1.
    if (set.empty() || *set.begin() == 0)
        return false;
    QVector<int> order(Count());
    std::iota(order.begin(), order.end(), 0);
    for (int i : set)
        std::swap(order[i - 1], order[i]);
    Reorder(order);
    return true;
}

bool TrackListModel::MoveDown(const QList<int> &selected)
{
    const std::set<int> set = RowSet(selected, Count());
    if (set.empty() || *set.rbegin() == Count() - 1)
        return false;
    QVector<int> order(Count());
    std::iota(order.begin(), order.end(), 0);
    // Swapping in descending order keeps adjacent blocks together: {1, 2} of four rows gives
    // 0,1,3,2 and then 0,3,1,2.
    for (auto it = set.rbegin(); it != set.rend(); ++it)
        std::swap(order[*it], order[*it + 1]);
    Reorder(order);
    return true;
}

bool TrackListModel::MoveBefore(const QList<int> &rows, int target)
{
    const std::set<int> set = RowSet(rows, Count());
    if (set.empty())
        return false;
    if (target < 0 || target > Count())
        target = Count();
    // For example, rows {0, 2} with target 2 move the target to 3, and the order becomes 1,0,2,3.
    while (target < Count() && set.count(target))
        ++target;
    QVector<int> order;
    order.reserve(Count());
    for (int i = 0; i < Count(); ++i) {
        // The moved rows go in ascending order just before the target row, which is never itself a
        // moved row here.
        if (i == target)
            order.append(QVector<int>(set.begin(), set.end()));
        if (!set.count(i))
            order.append(i);
    }
    if (target == Count())
        order.append(QVector<int>(set.begin(), set.end()));
    // Moving rows to where they already are gives the identity order. For example, {1, 2} before 3
    // gives 0,1,2,3, so no layout signal is sent.
    QVector<int> same(Count());
    std::iota(same.begin(), same.end(), 0);
    if (order == same)
        return false;
    Reorder(order);
    return true;
}

bool TrackListModel::ColumnClick(int column)
{
    if (column == ColTrack || column < 0 || column >= ColumnCount)
        return false;
    // Because the start is Title ascending, the first Title click sorts descending; a new column
    // always starts ascending.
    m_sortDescending = column == m_sortColumn ? !m_sortDescending : false;
    m_sortColumn = column;
    Sort(m_sortColumn, m_sortDescending);
    return true;
}

void TrackListModel::Sort(int column, bool descending)
{
    QVector<int> order(Count());
    std::iota(order.begin(), order.end(), 0);
    if (column == ColLength) {
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            // Descending swaps the comparator's arguments, so stable_sort still keeps equal rows
            // in their order.
            return descending ? m_rows[b].Seconds < m_rows[a].Seconds : m_rows[a].Seconds < m_rows[b].Seconds;
        });
    } else if (column == ColTitle || column == ColSource) {
        QVector<QString> keys;
        keys.reserve(Count());
        for (const TrackRow &r : m_rows)
            keys.append(r.FileName.toUpper());
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return descending ? keys[b] < keys[a] : keys[a] < keys[b]; });
    } else {
        // Any other column returns without reordering or signalling.
        return;
    }
    Reorder(order);
}

// newOrder must be a permutation of 0..Count()-1. newIndexOf inverts it: 1,0,2 gives 1,0,2, and
// 2,0,1 gives 1,2,0.
void TrackListModel::Reorder(const QVector<int> &newOrder)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QVector<int> newIndexOf(Count());
    for (int k = 0; k < newOrder.size(); ++k)
        newIndexOf[newOrder[k]] = k;
    // The persistent indexes are mapped before the rows are replaced. index() accepts the new rows
    // because the count does not change. layoutChanged must come after changePersistentIndexList.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &i : from)
        to.append(index(newIndexOf[i.row()], i.column()));
    QVector<TrackRow> rows;
    rows.reserve(Count());
    for (int old : newOrder)
        rows.append(m_rows[old]);
    m_rows = std::move(rows);
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TrackListModel::SetHeaderTexts(const QStringList &texts)
{
    m_headers = texts;
    // headerData shows a text only for sections below m_headers.size(); a shorter list leaves the
    // remaining headers to the base class.
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

QModelIndex TrackListModel::index(int row, int column, const QModelIndex &parent) const
{
    // The list is flat, so any valid parent gives an invalid index.
    if (parent.isValid() || row < 0 || row >= Count() || column < 0 || column >= ColumnCount)
        return {};
    return createIndex(row, column);
}

QModelIndex TrackListModel::parent(const QModelIndex &) const { return {}; }

int TrackListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : Count(); }

int TrackListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TrackListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= Count())
        return {};
    const TrackRow &r = m_rows.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
        case ColTitle: return r.FileName;
        case ColTrack: return TrackText(index.row());
        case ColLength: return FormatSeconds(r.Seconds);
        case ColSource: return r.Source;
        default: return {};
        }
    }
    // Only the Title column gets an icon, and only when a provider is set.
    if (role == Qt::DecorationRole && index.column() == ColTitle && IconProvider)
        return IconProvider(r.FileName);
    return {};
}

QVariant TrackListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QAbstractItemModel::headerData(section, orientation, role);
}

Qt::ItemFlags TrackListModel::flags(const QModelIndex &index) const
{
    // Only the root accepts drops, so a drop lands between rows rather than on a row.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

QStringList TrackListModel::mimeTypes() const { return {QString::fromLatin1(kRowsMimeType)}; }

QMimeData *TrackListModel::mimeData(const QModelIndexList &indexes) const
{
    // The view passes one index per column, so the set reduces them to unique, sorted rows.
    std::set<int> rows;
    for (const QModelIndex &i : indexes)
        if (i.isValid())
            rows.insert(i.row());
    QByteArray bytes;
    for (int r : rows)
        bytes += QByteArray::number(r) + ' ';
    auto *mime = new QMimeData;
    // The payload is space-separated decimal row numbers, such as "1 3"; trimmed() drops the last
    // space. No valid index gives an empty payload.
    mime->setData(QString::fromLatin1(kRowsMimeType), bytes.trimmed());
    return mime;
}

}   // namespace sonvell
