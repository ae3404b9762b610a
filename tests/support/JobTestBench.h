// What the job-road tests share: a host that answers the job's questions from a script (and erases
// and changes discs as a user would), and the engine on emulated drives with a job on it.
#pragma once

#include "common/burn/Job.h"
#include "engine/component/TFoxBurnerSDK.h"
#include "engine/devices/EmulatedDriveFile.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

namespace jobtest {

constexpr int kRunLimitMs = 120000;

class ScriptedHost : public burn::IJobHost {
public:
    ScriptedHost(TFoxBurnerSDK &sdk, QString description) : sdk_(sdk), desc_(std::move(description)) {}
    bool ReadMedium() override
    {
        sdk_.GetMediumInformation(0);
        readings << sdk_.MediumInformation.MediumStatus;   // what a window would show of the disc
        return sdk_.LastError() == 0 && sdk_.MediumInformation.MediumTypeCode != mtcNone;
    }
    // Declined, unless blank discs are at hand: then one of type `blankType` goes into drive D.
    bool InsertDisc(const QString &message, const QString &) override
    {
        asked << "insert: " + message;
        if (blankDiscs <= 0)
            return false;
        --blankDiscs;
        tessamond::devices::emu::Medium m;
        m.type = blankType;
        tessamond::Status error;
        return tessamond::devices::emu::saveMediumState(desc_, 'D', m, error);
    }
    bool Confirm(burn::Question question, const QString &text) override
    {
        asked << QString(question == burn::Question::CancelRun ? "cancel: " : "erase: ") + text.section('\n', 0, 0);
        if (whileAsking)
            std::exchange(whileAsking, {})();   // what happens while the question is open, once
        return answers.isEmpty() ? false : answers.takeFirst();
    }
    void Notify(burn::Notice, const QString &text) override { asked << "notice: " + text; }
    // A quick erase through the engine, as the erase dialog runs it.
    QString EraseDisc() override
    {
        asked << "erased";
        QString error;
        QEventLoop loop;
        QObject::connect(&sdk_, &TFoxBurnerSDK::OnEraseDone, &loop, [&](const QString &e) {
            error = e;
            loop.quit();
        });
        if (!sdk_.Erase(true, false))
            return sdk_.LastErrorText();
        loop.exec();
        return error;
    }

    QStringList asked;
    QList<bool> answers;
    std::function<void()> whileAsking;
    QList<int> readings;   // the status of the medium at each reading
    int blankDiscs = 0;
    int blankType = mtcCD_R;

private:
    TFoxBurnerSDK &sdk_;
    QString desc_;
};

// The engine library started on the drives of `description` (written to `path`), device 1 chosen,
// a scripted host and a job.
struct Bench {
    std::unique_ptr<TFoxBurnerSDK> sdk;
    std::unique_ptr<ScriptedHost> host;
    std::unique_ptr<burn::Job> job;

    bool Activate(const QString &path, const tessamond::devices::emu::Description &description)
    {
        tessamond::Status error;
        if (!tessamond::devices::emu::useDescription(path, description, error))
            qFatal("%s", qPrintable(error.text));
        sdk = std::make_unique<TFoxBurnerSDK>();
        sdk->LibraryFolder = QStringLiteral(QM_BIN_DIR);
        sdk->SetActive(true);
        host = std::make_unique<ScriptedHost>(*sdk, path);
        job = std::make_unique<burn::Job>(*sdk, *host);
        return sdk->Active() && sdk->GetDevices() && sdk->SetBurnDevice(1);
    }
    // Starts the job and waits for its end; false when it did not end in time.
    bool Run(burn::JobRoad &road, const burn::JobSettings &settings, const std::function<void()> &whileRunning = {})
    {
        QSignalSpy finished(job.get(), &burn::Job::Finished);
        if (!job->Start(road, settings))
            return false;
        if (whileRunning)
            whileRunning();
        return finished.count() > 0 || finished.wait(kRunLimitMs);
    }
    void Reset()
    {
        job.reset();
        host.reset();
        sdk.reset();
    }
};

}   // namespace jobtest
