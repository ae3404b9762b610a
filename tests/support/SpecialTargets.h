// Save targets that are no regular files, for tests of what must refuse to write to them: a
// folder, a FIFO (with a reader waiting on it, or none), a device, a socket; and links planted in a
// shared folder by another user.
//
//     qmtest::SpecialTarget fifo(qmtest::Special::FifoWithReader, dir.filePath("out.iso"));
//     ... run the save ...
//     QCOMPARE(fifo.Received(), QByteArray());   // the reader got nothing
//     QVERIFY(fifo.Unchanged());                 // still a FIFO
#pragma once

#include <QByteArray>
#include <QString>

namespace qmtest {

enum class Special {
    Folder,
    Fifo,             // nobody reads it
    FifoWithReader,   // this process holds its read end, so a writer's open succeeds at once
    Device,           // a link to /dev/full, a character device everyone may open
    Socket,           // a listening Unix socket
};

class SpecialTarget {
public:
    // Makes `kind` at `path` (the folders on the way must exist). A fixture that cannot be made
    // leaves nothing to test: the test program stops with the reason.
    SpecialTarget(Special kind, const QString &path);
    ~SpecialTarget();
    SpecialTarget(const SpecialTarget &) = delete;
    SpecialTarget &operator=(const SpecialTarget &) = delete;

    // The path a refusal names: `path`, or /dev/full for the device that a link leads to.
    QString Refused() const;
    // The kind as a refusal names it: "a folder", "a FIFO", "a device", "a socket".
    QString Kind() const;
    // The refusal the safe save gives: "\"<Refused()>\" is <Kind()>, not a regular file".
    QString Refusal() const;
    // What the waiting reader has received so far (FifoWithReader; empty for the other kinds).
    QByteArray Received() const;
    // Whether `path` is still what was made there (a folder, FIFO, link or socket, not a file).
    bool Unchanged() const;

private:
    Special m_kind;
    QString m_path;
    int m_fd = -1;   // the FIFO's read end, or the socket
};

// A user id that no account of the test machine has: the owner of links "another user" planted.
inline constexpr unsigned kOtherUser = 4242;

// Makes `folder` (and the folders on the way) a shared folder like /tmp: sticky and writable by
// everyone, owned by `owner` (root only, as is every owner but the test's own user).
void MakeSharedFolder(const QString &folder, unsigned owner);
// Plants a symbolic link at `link` leading to `target`, owned by `owner`. False when the link
// cannot get that owner (only root may give it another user's id): the test skips that case.
bool PlantLink(const QString &link, const QString &target, unsigned owner);

}   // namespace qmtest
