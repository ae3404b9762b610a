// Hands the compilation document to the engine: every folder is created, every added file
// registered with its source, and the hidden attribute, the ordering priority and the file times
// are set on each item; then the engine lays out the disc (Prepare).
//
// Names: with the short ISO limits (12 or 31 characters) names are upper-cased and their blanks,
// points and hyphens become "_" (files keep their extension's points); in every mode a file name
// that reaches the limit is cut to it, extension kept. A control character (a tab, a line break)
// becomes "_": no file system of the disc holds it in every tree. After these conversions every name
// is made unique within its folder, so no two items collide and none is lost; names that differ
// only in letter case are two items (UDF and Rock Ridge keep them as they are, the engine makes the
// ISO 9660 and Joliet names unique). A folder's children go below the folder's final name. A name
// that had to be changed is logged once. Items of an imported session keep their names and reserve
// them.
//
// The trees whose names readers see are logged as they will be, by the engine's own naming rule
// (core/DiscNames.h) applied to the names handed over in the engine's order: the Joliet tree
// ("... -> name (Joliet)": characters it cannot hold, names cut to 64 characters, case twins
// numbered, a trailing point dropped) and, on a disc without Joliet, Rock Ridge and UDF, the plain
// ISO 9660 tree (every change beyond the upper-casing and the short-name conversion above).
//
// File times are handed over as the items' local times; the engine records the zone offset.
//
// The preparation window runs it on its worker and hands every line to the main thread:
//
//     burn::SdkProjectEngine engine(sdk_Burner);
//     burn::Preparation prep(engine, settings, [&](const QString &line, burn::LogKind kind) {
//         thr_Prepare.Synchronize([&] { AddToLog(line, kind); });
//     });
//     prep.OnStatus = [&](const QString &text) { thr_Prepare.Synchronize([&] { pnl_Scan->setText(text); }); };
//     thr_Prepare.OnExecute = [&](TWorkerThread &) { prep.Run(RootElement, b_AddData); };
//
// Cancel() may be called from the main thread at any time; FilesChecked() feeds the running count.
#pragma once

#include "common/burn/BurnLog.h"
#include "core/DiscNames.h"
#include "engine/api/EngineTypes.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class TFoxBurnerSDK;
namespace compilation {
class ItemDateFormat;
}

namespace burn {

// What the preparation uses of the engine.
class IProjectEngine {
public:
    virtual ~IProjectEngine() = default;
    virtual bool CreateDir(const QString &Dir, const QString &DestinationPath) = 0;
    virtual bool AddFile(const QString &SourceFilePath, const QString &DestinationPath, const QString &FileName) = 0;
    // Looks a file's source up ahead of AddCheckedFile; called on other threads than the rest, each
    // with a `lookup` of its own. An engine that takes no look-up made ahead leaves `check` as it is.
    virtual void CheckSource(const QString &source, TSourceCheck &check, TSourceLookup &lookup) const
    {
        Q_UNUSED(source)
        Q_UNUSED(check)
        Q_UNUSED(lookup)
    }
    // AddFile with the look-up CheckSource made.
    virtual bool AddCheckedFile(const QString &SourceFilePath, const TSourceCheck &check, const QString &DestinationPath,
                                const QString &FileName)
    {
        Q_UNUSED(check)
        return AddFile(SourceFilePath, DestinationPath, FileName);
    }
    virtual bool SetFileAttr(const QString &FilePath, TFileAttributes Attributes) = 0;
    virtual bool SetFileTimes(const QString &FilePath, const QDateTime &Created, const QDateTime &Modified,
                              const QDateTime &Accessed) = 0;
    virtual bool SetFileUserParam(const QString &FilePath, qint64 UserParam) = 0;
    virtual bool Prepare() = 0;
    virtual int LastError() const = 0;
    virtual QString LastErrorText() const = 0;
    // After Prepare: each tree the disc gets, with its files as that tree will record them.
    virtual bool RecordedFiles(QVector<TRecordedTree> &trees)
    {
        trees.clear();
        return false;
    }
};

class SdkProjectEngine : public IProjectEngine {
public:
    explicit SdkProjectEngine(TFoxBurnerSDK &sdk) : sdk_(sdk) {}
    bool CreateDir(const QString &Dir, const QString &DestinationPath) override;
    bool AddFile(const QString &SourceFilePath, const QString &DestinationPath, const QString &FileName) override;
    void CheckSource(const QString &source, TSourceCheck &check, TSourceLookup &lookup) const override;
    bool AddCheckedFile(const QString &SourceFilePath, const TSourceCheck &check, const QString &DestinationPath,
                        const QString &FileName) override;
    bool SetFileAttr(const QString &FilePath, TFileAttributes Attributes) override;
    bool SetFileTimes(const QString &FilePath, const QDateTime &Created, const QDateTime &Modified,
                      const QDateTime &Accessed) override;
    bool SetFileUserParam(const QString &FilePath, qint64 UserParam) override;
    bool Prepare() override;
    int LastError() const override;
    QString LastErrorText() const override;
    bool RecordedFiles(QVector<TRecordedTree> &trees) override;
private:
    TFoxBurnerSDK &sdk_;
};

// The files of one tree of the prepared disc: each file's path as that tree records it ("\DOCS\A.TXT"
// on a plain ISO 9660 tree, "\docs\a.txt" on UDF) to the local file written there; an empty source
// marks a file of an earlier session, which is only read.
struct ManifestTree {
    TDiscTree tree = dtAuto;
    QHash<QString, QString> files;
};
// Every tree the disc gets, UDF first, then Rock Ridge, Joliet and plain ISO 9660.
using DiscManifest = QVector<ManifestTree>;
// "UDF", "Rock Ridge", "Joliet", "ISO 9660".
QString TreeName(TDiscTree tree);

// The unique names of one folder.
class FolderNames {
public:
    // `maxChars` > 0 keeps renumbered file names within that length; `expected` names are made
    // room for at once.
    explicit FolderNames(int maxChars = 0, qsizetype expected = 0) : maxChars_(maxChars) { used_.reserve(expected); }
    void Reserve(const QString &name);
    bool Taken(const QString &name) const;
    // `name` itself when free, else the first free "stem" + n + ".ext" (n from 2), the stem cut so
    // that the result stays within the limit; the result is reserved. Linear in the names of the
    // folder, also when all of them clash.
    QString Unique(const QString &name, bool isFile);
private:
    // Reserves `name` and tells whether it was free.
    bool ReserveFree(const QString &name);
    QSet<QString> used_;
    // For each family of numbered names (cut stem, extension, count of digits): the number below
    // which all its names are taken.
    QHash<QString, qint64> reached_;
    int maxChars_;
};

// Upper-cases a short ISO name and replaces blanks, points and hyphens by "_" (a file's extension,
// from its last point, is kept as it is apart from the upper-casing).
QString ShortIsoName(const QString &name, bool isFile);
// The name with every control character (below U+0020, and U+007F) replaced by "_".
QString WithoutControlCharacters(const QString &name);
// The name with the characters a Joliet tree cannot hold (* / : ; ? \, control characters and
// characters beyond the 16-bit range) replaced by "_", as that tree records it (before any cut).
QString JolietCharacters(const QString &name);
// Cuts a file name that reaches `maxChars` characters to that length, keeping its extension.
QString CutFileName(const QString &name, int maxChars);

struct PrepareSettings {
    int maxChars = 127;                // int_MaxChars: 12, 31, 64 or 127
    bool shortNameConversion = true;   // upper-case and replace with the limits 12 and 31
    // The disc gets a Joliet tree: a name that holds characters Joliet cannot (* : ; ?, or one
    // beyond the 16-bit range) is logged with the name that tree gives it, and a folder of a name
    // longer than kJolietNameLimit characters, which the preparation keeps, is cut there in that
    // tree, and the log says so.
    bool joliet = false;
    static constexpr int kJolietNameLimit = 64;
    // The rules of the disc's plain ISO 9660 tree when it is the only tree, whose names every
    // reader sees (no Joliet, Rock Ridge or UDF tree): a name it records otherwise than the
    // upper-casing and the short-name conversion give is logged as that tree shows it. Unset when
    // the disc has another tree.
    std::optional<DiscNames::Rules> isoOnly;
    int dateMode = 0;   // 0 the items' dates, 1 the compilation date, 2 custom dates
    QDateTime compilationDate;
    QDateTime customCreated, customModified, customAccessed;
    QDateTime startTime;   // for items without a readable date; now when invalid
    QString datePattern;   // the items' date format; empty: the locale's
    // Converted videos, by compilation item (the file element's pugi::xml_node::hash_value()):
    // the item is added as that converted file, under the converted file's own name, made unique
    // in its folder by the rule of every other name (FolderNames).
    QHash<size_t, QString> convertedItems;
    // Note each added file's source (Manifest()) and, after the layout, the names every tree of the
    // disc gives the files (Recorded()), for a verification of the written disc.
    bool recordNames = false;
    // File items with one of these sources are left out, each with a line in the log: the image
    // file a make writes, found among the files of its own compilation.
    QSet<QString> leaveOut;
};

class Preparation {
public:
    Preparation(IProjectEngine &engine, PrepareSettings settings, LogSink log);
    ~Preparation();

    // The worker: with `addData` logs "Checking files" and walks the document below `root`; then,
    // when the walk had no error and was not cancelled, logs "Preparing compilation" and calls
    // Prepare. Without `addData` only Prepare runs (and Cancel does not stop it).
    void Run(pugi::xml_node root, bool addData);

    // Receives the status text "Preparing compilation..." before the layout starts (worker thread).
    std::function<void(const QString &)> OnStatus;

    void Cancel() { cancelled_ = true; }   // any thread
    bool Cancelled() const { return cancelled_; }
    qint64 FilesChecked() const { return filesChecked_; }   // any thread
    int Errors() const { return errors_; }
    // Destination path ("\A\B.TXT") of every added file to its source, as handed to the engine.
    const QHash<QString, QString> &Manifest() const { return manifest_; }
    // After a successful layout: every file of each tree the disc gets, by the name that tree
    // records (the engine's final names), for the verification.
    const DiscManifest &Recorded() const { return discManifest_; }

    static constexpr int kErrorLimit = 100;   // the walk ends after the 101st error

private:
    struct Properties;
    struct Step;
    class StepQueue;
    // The names the Joliet tree and the only ISO 9660 tree give the items of one folder so far.
    struct TreeNames {
        DiscNames::Unique joliet, iso;
    };
    // Walks the document below `root`: Plan on a thread of its own, Check on helpers, HandOverStep
    // on this one.
    void HandOver(pugi::xml_node root);
    // The planner: every item below `folder` with its name on the disc, in the document's order,
    // to `put`; false once `put` refused one or the preparation was cancelled.
    bool Plan(pugi::xml_node folder, const QString &folderPath, const std::function<bool(Step &&)> &put);
    // A planned item made ready for the engine: a file's source looked up (through the checker's
    // `lookup`), the item's properties read (any thread).
    void Check(Step &step, TSourceLookup &lookup) const;
    void HandOverStep(const Step &step);
    QString ConvertedFile(pugi::xml_node item) const;   // empty when the item was not converted
    // The name `name` gets in its folder; the lines that say it changed go to `lines`, also those
    // of the trees (TreeName).
    QString FinalName(const QString &name, bool isFile, FolderNames &names, TreeNames &trees, const QString &folderPath,
                      QStringList &lines) const;
    // The item `name`, handed over as `final`, in the Joliet tree and the only ISO 9660 tree; a line
    // for each that shows it otherwise than expected (`isoExpected`: the name the ISO tree would
    // show unchanged, upper-casing apart).
    void TreeName(const QString &name, const QString &final, const QString &isoExpected, bool isFile, TreeNames &trees,
                  const QString &folderPath, QStringList &lines) const;
    // An item the engine holds already (of an imported session), which the later names make way for.
    void TakeTreeName(const QString &name, bool isDir, TreeNames &trees) const;
    // "Name changed on the disc: /folder/name -> ".
    QString NameChangedLine(const QString &name, const QString &folderPath) const;
    Properties ReadProperties(pugi::xml_node item) const;   // any thread
    void ApplyProperties(const Properties &properties, const QString &path, bool isDir);
    bool Stop() const { return cancelled_ || errors_ > kErrorLimit; }
    void Error(const QString &line)
    {
        ++errors_;
        log_(line, LogKind::Error);
    }

    IProjectEngine &engine_;
    PrepareSettings s_;
    LogSink log_;
    std::atomic<bool> cancelled_{false};
    std::atomic<qint64> filesChecked_{0};
    int errors_ = 0;
    QHash<QString, QString> manifest_;
    DiscManifest discManifest_;
    QString cannotFile_, cannotFolder_, nameChanged_, jolietFolderCut_;
    bool shortNames_ = false;
    std::unique_ptr<compilation::ItemDateFormat> dateFormat_;
};

// "Checking files... 120 of 4500".
QString CheckingFilesText(qint64 checked, qint64 total);

}   // namespace burn
