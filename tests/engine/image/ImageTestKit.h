// Helpers for the image tests: fixture trees, writing an image through its stream, and reading it
// back with independent tools (xorriso, isoinfo, 7z).
#pragma once

#include "engine/image/Project.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace imagetest {

// Runs a program; returns its exit code (-1 when it could not start). out gets stdout + stderr.
int run(const QString &program, const QStringList &args, QString *out = nullptr, int timeoutMs = 120000);

// Writes the prepared project's image to path. Runs of zero bytes become holes (sparse file).
bool writeImage(tessamond::image::Project &p, const QString &path, QString &error);

// Every file and link below root, relative path -> content (links: "-> target", or the target's
// content with followLinks); folders end in "/".
QMap<QString, QByteArray> snapshot(const QString &root, bool followLinks = false);

// What isoinfo lists per folder for a view: "" (plain ISO 9660), "-J" or "-R".
struct Listed {
    QString name;   // as recorded (ISO: with ";1" when present)
    bool dir = false;
    int flags = 0;  // file flags of the directory record (1 = hidden)
};
QMap<QString, QList<Listed>> isoinfoList(const QString &image, const QString &view);

// Differences between two snapshots, one line each; empty when equal.
QStringList diff(const QMap<QString, QByteArray> &want, const QMap<QString, QByteArray> &got);

// Contents of the files regardless of their names, sorted (to check nothing was lost).
QList<QByteArray> contents(const QMap<QString, QByteArray> &snap);

// Compares two files in large blocks (fast on sparse files).
bool sameContent(const QString &a, const QString &b, QString &why);

} // namespace imagetest
