// Pellamy's folder for its converted videos: a folder of one run of the program below
// <Temp>/Pellamy/, so that two Pellamy windows never share or delete each other's files, and no
// other program of the suite empties it. Made on first use; removed with every converted video in
// it by Remove or when the object goes (the main window holds it for the whole run).
#pragma once

#include <QString>

#include <memory>

class QTemporaryDir;

class TConversionFolder {
public:
    TConversionFolder();
    ~TConversionFolder();
    TConversionFolder(const TConversionFolder &) = delete;
    TConversionFolder &operator=(const TConversionFolder &) = delete;

    // The folder, ending in '/', made with its parents when needed; empty when it cannot be made.
    QString Path();
    // Deletes the folder and what it holds; <Temp>/Pellamy/ too when nothing else is left in it.
    void Remove();

    // <Temp>/Pellamy/, the parent of every run's folder.
    static QString ProgramFolder();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};
