#pragma once
// The five priority levels of a compilation item, in the order of the priority lists, and the
// values stored in the item's "priority" attribute.

#include <QString>
#include <QStringList>

namespace ItemPriority {

inline constexpr int Count = 5;

// "Very Low", "Low", "Normal", "High", "Very High" from the language file.
QStringList Texts();

// Stored value of a level index ("0", "25", "50", "75", "100"); empty for an index out of range.
QString StoredValue(int index);

// Level index of a stored value; -1 when the value is none of the five.
int IndexOf(const QString &storedValue);

}   // namespace ItemPriority
