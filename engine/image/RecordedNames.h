// The names the trees of a prepared image give the project's files: UDF and Rock Ridge record the
// items' own names, ISO 9660 and Joliet the names their writer converts and makes unique in each
// folder. Verification looks each file up by these names.
#pragma once

#include "engine/api/EngineTypes.h"
#include "engine/image/Layout.h"

namespace tessamond::image {

// Whether the image of `projectType` laid out with `s` carries that tree.
bool writesTree(int projectType, const PrepareSettings &s, TDiscTree tree);

// Every file of `tree` (not folders, nor links stored as links unless they lead to a file of the
// tree, whose data they show) with its path as `which` records it, in tree order. Empty when the
// image does not carry that tree.
TRecordedFiles recordedFiles(const Tree &tree, int projectType, const PrepareSettings &s, TDiscTree which);

}   // namespace tessamond::image
