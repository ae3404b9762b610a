// Sonvell's compilation: the track list, one row per audio track in disc order, behind a
// QAbstractItemModel that the main window's list view shows. The rows hold typed values (the
// playing time and the pause as numbers); the model renders the four columns "Title" (the file
// name, with an icon for its type), "Track" (number and name), "Length" and "Source".
//
// The commands that reorder the rows (move up and down, drag, sort) keep the selection of the
// view: they reorder through layoutChanged with the persistent indexes moved along.
#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace sonvell {

// A part of another file that a track ends with (a track of an album ripped to a file per track
// whose next track's gap lies at the start of the next file): CD frames from Start, Length long.
struct TrackPart {
    QString Source;
    qint64 Start = 0;
    qint64 Length = 0;
    bool operator==(const TrackPart &) const = default;
};

struct TrackRow {
    QString FileName;                                                          // the source's file name with its extension
    QString Source;                                                            // the path handed to the engine and to the preview
    int Seconds = 0;                                                           // playing time in whole seconds
    QString Arranger, Composer, Songwriter, Performer, Message, Title, ISRC;   // CD-Text
    int Pause = 0;                                                             // pause before the track, seconds (0 to 99)
    // A part of the source (a track of a rip's one file): from CD frame (1/44100 s) Start, Length
    // frames long; -1 to the end of the source. The whole source: 0 and -1.
    qint64 Start = 0;
    qint64 Length = -1;
    QVector<TrackPart> Following;   // parts of other files the track ends with
    qint64 Sectors = 0;             // CD sectors (1/75 s) its audio takes on the disc; 0 when not known

    // The track's name: performer, " - " and title when there is a performer, else the title.
    QString Name() const;
    bool operator==(const TrackRow &) const = default;
};

inline constexpr int kMaxPause = 99;
// A pause brought into 0..99.
int ClampPause(int seconds);
// A pause typed as text: digits give their value (within 0..99); an empty or unreadable text is 0.
int ParsePause(const QString &text);

struct SelectionWords {
    QString Selected = QStringLiteral("Selected:");
    QString Track = QStringLiteral("track");
    QString Tracks2 = QStringLiteral("tracks");
};

class TrackListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { ColTitle = 0, ColTrack = 1, ColLength = 2, ColSource = 3, ColumnCount = 4 };

    explicit TrackListModel(QObject *parent = nullptr);

    int Count() const { return int(m_rows.size()); }
    const TrackRow &Row(int row) const { return m_rows.at(row); }
    const QVector<TrackRow> &Rows() const { return m_rows; }
    // Appends a row; returns its index.
    int Append(const TrackRow &row);
    void SetRow(int row, const TrackRow &value);
    void Clear();
    // Removes the rows (any order, duplicates allowed).
    void Remove(const QList<int> &rows);
    // Gives every row the same pause.
    void SetAllPauses(int seconds);

    // "03", or "03. " and the track's name when it has one.
    QString TrackText(int row) const;
    // Lengths and pauses of every row.
    qint64 TotalSeconds() const;
    // The whole seconds (begun) the tracks take on the disc: their sectors (the lengths, for rows
    // whose sectors are not known) and pauses, with the two seconds every CD has before track 1.
    qint64 DiscSeconds() const;
    // "Selected: 2 tracks, 07:45 ": the lengths of the rows (pauses not counted); empty for none.
    QString SelectionText(const QList<int> &rows, const SelectionWords &words) const;
    // One line per row: the number "01", ". ", then arranger "-" composer when both are set, else
    // the file name. Lines end with a line feed.
    QString ClipboardText() const;

    // ---- order ----
    // Each selected row goes one place up (down); the rows stay selected. Nothing moves, and the
    // result is false, when nothing is selected or the first (last) row is among the selected.
    bool MoveUp(const QList<int> &selected);
    bool MoveDown(const QList<int> &selected);
    // Moves `rows`, in list order, to just before the row `target` (an index of the current list);
    // -1 or Count() moves them to the end. When `target` is itself one of the moved rows, they go
    // before the first row after it that is not moved. Returns false when nothing changed.
    bool MoveBefore(const QList<int> &rows, int target);

    // A click on a column header: the "Track" column does not sort (false). A click on the sort
    // column turns the direction, on another column sorts it ascending; the sort column starts
    // as "Title", so the first click on "Title" sorts it descending.
    bool ColumnClick(int column);
    int SortColumn() const { return m_sortColumn; }
    bool SortDescending() const { return m_sortDescending; }
    // "Title" and "Source" by file name (upper-cased), "Length" by playing time; equal rows keep
    // their order.
    void Sort(int column, bool descending);

    // Icons of the "Title" column by file name (the window gives the desktop's file-type icons).
    std::function<QIcon(const QString &fileName)> IconProvider;
    void SetHeaderTexts(const QStringList &texts);

    // ---- QAbstractItemModel ----
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Rows dragged inside the list carry their numbers; the drop is handled by the window.
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }

    static constexpr const char *kRowsMimeType = "application/x-quellmore-sonvell-tracks";

private:
    // newOrder[k] is the old index of the row that becomes row k.
    void Reorder(const QVector<int> &newOrder);

    QVector<TrackRow> m_rows;
    QStringList m_headers;
    int m_sortColumn = ColTitle;
    bool m_sortDescending = false;
};

}   // namespace sonvell
