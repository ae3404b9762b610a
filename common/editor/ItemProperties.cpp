/*
 * Builds what the properties dialogs show and writes the confirmed choice back into the
 * compilation items. EditProperties picks the single-item or several-item view and passes it to
 * the matching callback of PropertiesAsk. Only when a choice comes back is it applied to each item
 * through ApplyChoice. Numbers use the user's locale with group separators forced on. Priorities
 * map between list indices and the stored strings of kPriorityValues.
 */
#include "common/editor/ItemProperties.h"

#include "common/unit_Translate.h"

#include <QLocale>

#include <cmath>

namespace editor {

using compilation::Attr;
using compilation::IsDir;

namespace {

// The user's locale, always with group separators ("#,0").
QLocale GroupingLocale()
{
    QLocale loc;
    // Only OmitGroupSeparator is cleared; the locale's other number options stay.
    loc.setNumberOptions(loc.numberOptions() & ~QLocale::NumberOptions(QLocale::OmitGroupSeparator));
    return loc;
}

// "#,0": whole number with group separators.
QString Grouped(double v) { return GroupingLocale().toString(std::round(v), 'f', 0); }

// "#,0.##": group separators, at most two decimals, trailing zeros dropped.
QString GroupedTwoDecimals(double v)
{
    const QLocale loc = GroupingLocale();
    // Formatted with two decimals, then trailing zeros and a bare decimal point are cut: "1.50"
    // gives "1.5", and "2.00" gives "2".
    QString s = loc.toString(v, 'f', 2);
    const QString point = loc.decimalPoint();
    if (s.contains(point)) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(point))
            s.chop(point.size());
    }
    return s;
}

const char *const kPriorityValues[] = {"0", "25", "50", "75", "100"};

}   // namespace

QString ItemSizeText(qint64 bytes, const SizeWords &w)
{
    const double v = double(bytes);
    QString head;
    // The thresholds are powers of 1024. Bytes and KB are rounded to whole numbers, so 1,048,575
    // bytes reads as 1,024 KB. 1,572,864 bytes falls in the MB range and shows 1.5 MB.
    if (bytes < 1024)
        head = Grouped(v) + QLatin1Char(' ') + w.bytes;
    else if (bytes < 1048576)
        head = Grouped(v / 1024.0) + QLatin1Char(' ') + w.kb;
    else if (bytes < 1073741824)
        head = GroupedTwoDecimals(v / 1048576.0) + QLatin1Char(' ') + w.mb;
    else
        head = GroupedTwoDecimals(v / 1073741824.0) + QLatin1Char(' ') + w.gb;
    // The exact byte count follows in parentheses, grouped in the same locale.
    return head + QStringLiteral(" (") + GroupingLocale().toString(bytes) + QLatin1Char(' ') + w.bytes + QLatin1Char(')');
}

int PriorityIndexOf(const QString &stored)
{
    bool ok = false;
    // Surrounding blanks are ignored and the value is compared as a number, so "050" gives index
    // 2.
    const int v = stored.trimmed().toInt(&ok);
    if (!ok)
        return -1;
    // 5 is the number of entries in kPriorityValues.
    for (int i = 0; i < 5; ++i)
        if (v == QByteArray(kPriorityValues[i]).toInt())
            return i;
    return -1;
}

// An index outside 0-4, -1 included, gives empty text, which ApplyChoice reads as "leave the
// priority".
QString PriorityValueOf(int index) { return index >= 0 && index < 5 ? QString::fromLatin1(kPriorityValues[index]) : QString(); }

ItemPropertiesView ViewOfItem(pugi::xml_node item, qint64 size, const SizeWords &words)
{
    ItemPropertiesView v;
    v.name = Attr(item, "name");
    v.folder = IsDir(item);
    v.priorityIndex = PriorityIndexOf(Attr(item, "priority"));
    // Only the exact value "1" counts as hidden.
    v.hidden = qstrcmp(compilation::ItemValue(item, "hidden"), "1") == 0;
    // A folder has no source of its own, so its compilation path is shown in display form.
    v.source = v.folder ? compilation::DisplayPath(compilation::CompilationDocument::NodePath(item)) : Attr(item, "source");
    v.sizeText = ItemSizeText(size, words);
    return v;
}

SelectionPropertiesView ViewOfSelection(const std::vector<pugi::xml_node> &items, const EditorRules &rules)
{
    SelectionPropertiesView v;
    v.items = int(items.size());
    for (pugi::xml_node item : items) {
        // items counts the selected rows, while files, folders and size are summed from
        // ItemTotals, which includes each item's subtree under rules.
        const compilation::Totals t = ItemTotals(item, rules);
        v.files += t.Files;
        v.folders += t.Folders;
        v.size += t.Size;
    }
    return v;
}

QString SelectionName(int items)
{
    return unit_Translate::GetLangText(QStringLiteral("Strings"), QStringLiteral("Selected"), QStringLiteral("Selected:"))
           + QLatin1Char(' ') + QString::number(items);
}

// Rounded to whole MB: 1,572,864 bytes gives "2 MB".
QString SelectionSizeText(qint64 bytes, const QString &mb) { return Grouped(double(bytes) / 1048576.0) + QLatin1Char(' ') + mb; }

void ApplyChoice(pugi::xml_node item, const PropertyChoice &choice)
{
    // hidden is written on every apply, so confirming the several-items dialog gives every item
    // the same hidden value.
    compilation::SetItemAttr(item, "hidden", choice.hidden ? "1" : "0");
    const QString priority = PriorityValueOf(choice.priorityIndex);
    // Index -1 writes no priority, so each item keeps its own.
    if (!priority.isEmpty())
        compilation::SetItemAttr(item, "priority", priority.toLatin1().constData());
}

bool EditProperties(const std::vector<pugi::xml_node> &items, qint64 singleSize, const SizeWords &words, const EditorRules &rules,
                    const PropertiesAsk &ask)
{
    // An empty selection opens no dialog and writes nothing.
    if (items.empty())
        return false;
    std::optional<PropertyChoice> choice;
    // A missing callback leaves choice empty, and nothing is written.
    if (items.size() == 1) {
        if (ask.askOne)
            choice = ask.askOne(ViewOfItem(items.front(), singleSize, words));
    } else if (ask.askSeveral) {
        choice = ask.askSeveral(ViewOfSelection(items, rules));
    }
    if (!choice)
        return false;
    for (pugi::xml_node item : items)
        ApplyChoice(item, *choice);
    return true;
}

}   // namespace editor
