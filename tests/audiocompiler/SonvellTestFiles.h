// Small file helpers of the Sonvell tests.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

// Creates any missing parent folders first; a file that cannot be opened records a test failure
// and returns from Write.
inline void Write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(bytes);
}

// Empty when the file cannot be opened.
inline QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
