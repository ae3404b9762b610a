// Pellamy's part of the settings file quellmore.ini: the burn settings read when the window is
// first shown (the shared section's switches and option fields, the label template under the
// mode's key, the TV standard and picture size of converted videos), and the keys its options
// dialog writes. The window settings are the data compilers' (mainwindow::ReadWindowSettings),
// written without a file system.
#pragma once

#include "common/mainwindow/CompilationSettings.h"
#include "mediacompiler/MediaModes.h"

class IniFile;

namespace pellamy {

// The settings of a media compilation: the shared burn settings and the conversion's two.
struct MediaSettings {
    mainwindow::BurnSettings Burn;
    bool PAL = false;          // bool_PAL: convert to PAL, else NTSC
    bool ResizeVideo = true;   // bool_DVDVideo: scale to the DVD-Video frame
};

MediaSettings ReadMediaSettings(const IniFile &ini, Mode mode);

// The keys of the options dialog, in its order: Verify, OPC, BurnProof, Eject, the eight ISO
// identifiers, the label template under the mode's key, LowSpeed, Cache, PAL, ResizeVideo. The
// number of copies is never saved.
void WriteMediaOptions(IniFile &ini, const burn::OptionFields &fields, bool pal, bool resizeVideo, Mode mode);

}   // namespace pellamy
