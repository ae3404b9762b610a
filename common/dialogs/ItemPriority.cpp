/*
 * Maps each of the five priority levels between its list index and its stored value. Index i pairs
 * the i-th text of Texts with Stored[i], so a priority list's current index converts directly.
 */
#include "common/dialogs/ItemPriority.h"

#include "common/dialogs/DialogChrome.h"

namespace ItemPriority {

static const char *const Stored[Count] = {"0", "25", "50", "75", "100"};

QStringList Texts()
{
    using DialogChrome::Text;
    return {Text("v6.2", "VeryLow", "Very Low"), Text("v6.2", "Low", "Low"), Text("v6.2", "Normal", "Normal"),
            Text("v6.2", "High", "High"), Text("v6.2", "VeryHigh", "Very High")};
}

QString StoredValue(int index) { return index >= 0 && index < Count ? QString::fromLatin1(Stored[index]) : QString(); }

int IndexOf(const QString &storedValue)
{
    for (int i = 0; i < Count; ++i)
        if (storedValue == QLatin1String(Stored[i]))
            return i;
    // Any value outside the table gives -1, such as "30" or " 50"; the match is exact.
    return -1;
}

}   // namespace ItemPriority
