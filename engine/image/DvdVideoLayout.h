// Placement of a DVD-Video compilation's VIDEO_TS files where their IFO files say they are.
//
// A player does not look files up by name: it reads VIDEO_TS.IFO and each VTS_nn_0.IFO and goes to
// the sectors they give, counted from the first sector of VIDEO_TS.IFO:
//   VIDEO_TS.IFO (VMGI_MAT)   0x00C last sector of the video manager (IFO, menu VOB, BUP)
//                             0x01C last sector of the IFO
//                             0x0C0 first sector of the menu VOB VIDEO_TS.VOB (0: none)
//                             0x0C4 sector of the title search pointer table TT_SRPT inside the IFO,
//                                   whose 12-byte entries (from byte 8) give each title's title set
//                                   number (byte 6) and that title set's first sector (bytes 8-11)
//   VTS_nn_0.IFO (VTSI_MAT)   0x00C last sector of the title set (IFO, VOBs, BUP), from its IFO
//                             0x01C last sector of the IFO
//                             0x0C0 first sector of the menu VOB VTS_nn_0.VOB (0: none)
//                             0x0C4 first sector of the title VOBs VTS_nn_1.VOB ... (0: none)
// Each backup (BUP) ends the video manager or title set and is as long as its IFO, so it starts at
// (last sector of the set) - (last sector of the IFO). The title VOBs follow each other without gaps.
//
// planVideoTs() reads those fields and gives every file its sector; placeVideoDvdData() reserves the
// data in that order with zeros where the IFO leaves room, so that the addresses hold on the disc in
// both the UDF and the ISO 9660 trees. A folder whose addresses cannot all be met (overlapping
// files, a file larger than the room its IFO gives, a file shorter than its IFO says, a file the
// IFO names but the folder lacks, an IFO that cannot be read) is refused with a message that names
// the file and the sectors. How long a VOB must be comes from the cell address tables of its IFO
// (VIDEO_TS.IFO 0x0D8 for VIDEO_TS.VOB; VTS_nn_0.IFO 0x0D8 for its menu VOB and 0x0E0 for the title
// VOBs: 12-byte entries from byte 8 whose bytes 8-11 give the last sector of a cell, counted from
// the first sector of those VOBs), so a set whose IFO leaves room before its backup still has zeros
// there, while a VOB that ends inside its video is refused.
#pragma once

#include "engine/image/Layout.h"

#include <vector>

namespace tessamond::image {

namespace dvdvideo {

// Order in which players read the VIDEO_TS files: VIDEO_TS.IFO, .VOB, .BUP, then per title set
// IFO, menu VOB, title VOBs 1 to 9, BUP. -1 for a name that is not a DVD-Video file. The name in
// any case.
int playerRank(const QString &name);

struct Placement {
    NodeId node = NoNode;
    QString name;         // upper case, for messages
    quint32 offset = 0;   // sectors from the first sector of VIDEO_TS.IFO
    quint32 room = 0;     // sectors the IFO leaves it from offset on
    quint32 needed = 0;   // sectors it must hold: an IFO's or backup's own length, the cells of video
                          // the IFO addresses in a menu VOB or (the last title VOB) in the title VOBs
};

struct Plan {
    std::vector<Placement> files;   // in offset order
    quint32 span = 0;               // sectors from VIDEO_TS.IFO to the end of the last title set
    std::vector<NodeId> others;     // files of VIDEO_TS that no IFO places, in player order
};

// The placement of the files of the folder VIDEO_TS (a child of the root) given by their IFO
// files, read from the files' sources. False with err set when it cannot be met. A tree without
// VIDEO_TS\VIDEO_TS.IFO gives an empty plan.
bool planVideoTs(const Tree &t, Plan &plan, Status &err);

// Reserves the data of `files` (every file with data of the compilation): the VIDEO_TS files at the
// sectors of their plan, then the other files in the order given. Sets Node::dataLba.
bool placeVideoDvdData(Tree &t, const std::vector<NodeId> &files, SectorMap &map, Status &err);

}   // namespace dvdvideo
}   // namespace tessamond::image
