// What a job asks of the one who watches it: the medium in the drive, a disc to insert, a
// question, a message, an erase. A window answers with dialogs, a test with scripted answers, and
// an unattended run (-X) with UnattendedHost, which asks nobody.
#pragma once

#include <QString>

#include <utility>

namespace burn {

class JobLog;

enum class Question {
    EraseDisc,     // "The rewritable disc you inserted is not empty. ..." (OK / Cancel)
    CancelRun,     // the Cancel question of a running burn or make (Yes / No)
    GoOn,          // an information the road asks to go on with (OK / Cancel)
    ReplaceFile,   // "<file> already exists.\nDo you want to replace it?" (Yes / No)
};
enum class Notice { Warning, Error };

class IJobHost {
public:
    virtual ~IJobHost() = default;
    // Reads the medium in the job's drive (the medium dialog); the engine's MediumInformation is
    // current afterwards. False when there is no disc.
    virtual bool ReadMedium() = 0;
    // The insert-disc prompt; true when the user put a disc in and pressed OK.
    virtual bool InsertDisc(const QString &message, const QString &media) = 0;
    // A question answered OK or Yes (true), or Cancel or No (false).
    virtual bool Confirm(Question question, const QString &text) = 0;
    // A message box the user acknowledges.
    virtual void Notify(Notice kind, const QString &text) = 0;
    // Erases the rewritable disc (quick erase) and dismounts it. The engine's error text, empty
    // when the disc was erased.
    virtual QString EraseDisc() = 0;
    // A declined erase of a further copy (CopyCheck::cancelSkipsFurtherCopy): someone chose to
    // skip that disc and the job goes on (true); a host that answers for nobody ends the job.
    virtual bool SkipsDeclinedCopy() const { return true; }
};

// The host of an unattended job: nothing waits for an answer. Every question takes the answer
// that loses nothing (no erase, no replaced file, no further disc; a Cancel request is carried
// out) and what it would have shown goes into the job's log as a red line (which an unattended
// job also writes to standard error). Reading and erasing the disc are the window's.
class UnattendedHost : public IJobHost {
public:
    // `notErased`: what a declined erase keeps (the road's words); empty: the files on the disc.
    UnattendedHost(IJobHost &window, JobLog &log, QString notErased = QString())
        : window_(window), log_(log), notErased_(std::move(notErased))
    {
    }

    bool ReadMedium() override { return window_.ReadMedium(); }
    bool InsertDisc(const QString &message, const QString &media) override;
    bool Confirm(Question question, const QString &text) override;
    void Notify(Notice kind, const QString &text) override;
    QString EraseDisc() override { return window_.EraseDisc(); }
    bool SkipsDeclinedCopy() const override { return false; }

private:
    void LogLine(const QString &line);

    IJobHost &window_;
    JobLog &log_;
    QString notErased_;
};

}   // namespace burn
