// Helpers for the image tests: reading an image back with independent tools (xorriso, isoinfo,
// 7z) and comparing trees. Fixture files, processes and writing an image: tests/support.
#pragma once

#include "engine/image/Project.h"
#include "tests/support/Files.h"
#include "tests/support/Images.h"
#include "tests/support/Tools.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace imagetest {

// Runs a program; returns its exit code (-1 when it could not start or did not end). out gets
// stdout + stderr.
int run(const QString &program, const QStringList &args, QString *out = nullptr, int timeoutMs = 120000);

// Every file, link and folder below root (qmtest::TreeContents with the folders).
QMap<QString, QByteArray> snapshot(const QString &root, bool followLinks = false);

// What isoinfo lists per folder for a view: "" (plain ISO 9660), "-J" or "-R".
struct Listed {
    QString name;   // as recorded (ISO: with ";1" when present)
    bool dir = false;
    int flags = 0;   // file flags of the directory record (1 = hidden)
};
QMap<QString, QList<Listed>> isoinfoList(const QString &image, const QString &view);

// Differences between two snapshots, one line each; empty when equal.
QStringList diff(const QMap<QString, QByteArray> &want, const QMap<QString, QByteArray> &got);

// Contents of the files regardless of their names, sorted (to check nothing was lost).
QList<QByteArray> contents(const QMap<QString, QByteArray> &snap);

// Compares two files in large blocks (fast on sparse files).
bool sameContent(const QString &a, const QString &b, QString &why);

}   // namespace imagetest
