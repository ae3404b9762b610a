// What the conversion of a DVD burn uses of the media compiler's main window: the lists of the
// videos and their converted files, the flags, the folder and the log. The burn road fills the
// lists (unit_Video::CheckForVOB of VideoList.h) and the conversion window (unit_Video.h) works
// through them; neither needs the other's header.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

class IHostVideo {
public:
    virtual ~IHostVideo() = default;
    virtual QStringList &lst_Source() = 0;    // the videos to convert
    virtual QStringList &lst_Convert() = 0;   // at the same index, the path of each converted file
    virtual bool &bool_PAL() = 0;             // PAL, else NTSC
    virtual bool &bool_DVDVideo() = 0;        // scale to the DVD-Video frame
    virtual bool &bool_ConvertErr() = 0;      // set here when the compilation was not converted
    // The folder of the converted files (TConversionFolder::Path), ending in '/'; empty when it
    // cannot be made. Every target lies below it.
    virtual QString ConversionFolder() = 0;
    virtual void AddToLog(const QString &Line, const QColor &Color) = 0;
};
