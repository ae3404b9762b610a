// The videos of a compilation that are converted before a DVD burn, and where each converted file
// goes.
//
// A file item is a video when its name ends in one of .vob .mpg .avi .mov .mp4 .wmv .mkv, the
// letters in any case. Each video gets a target of its own, <folder><n>/<name>.mpg, n being its
// place in the lists (from 1): two items of one name in different compilation folders, or
// clip.avi and clip.mp4 side by side, never share a converted file. The file name of a target is
// the name the video takes on the disc: the item's name with the extension ".mpg", numbered
// "clip2.mpg", "clip3.mpg", ... where another item of its folder already has that name, by the
// rule the preparation numbers every clashing name with (burn::FolderNames). Only the item name's
// last path component is used, so no name of a file list can lead outside the folder.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <pugixml.hpp>

namespace unit_Video {

// Whether an item of this name is converted.
bool IsVideoName(const QString &name);

// The last path component of an item name: the text after its last "/" or "\".
QString LastComponent(const QString &name);

// Appends every video file of the subtree of `node` (an element of the compilation document) to
// lst_Source (its "source" attribute) and, at the same index, its target to lst_Convert, in
// document order, a folder's contents before its later siblings. `outFolder` ends in '/'.
// `items`, when given, receives the file element of each entry at the same index.
void CheckForVOB(pugi::xml_node node, const QString &outFolder, QStringList &lst_Source, QStringList &lst_Convert,
                 QList<pugi::xml_node> *items = nullptr);

}   // namespace unit_Video
