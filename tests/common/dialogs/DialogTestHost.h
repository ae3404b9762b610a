#pragma once
// A small main window offering every member the common dialogs use, with an engine loaded from
// the build's program folder (on the emulated drives of tests/support/EmulatedDrives.h).

#include "common/HostContract.h"
#include "engine/api/EngineTypes.h"
#include "engine/component/TFoxBurnerSDK.h"
#include "tests/support/EmulatedDrives.h"
#include "tests/support/EventLoop.h"

#include <QComboBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <pugixml.hpp>

class Tfrm_Erase;

class DialogTestHost : public QWidget,
                       public IHostLanguage,
                       public IHostInit,
                       public IHostReadDisc,
                       public IHostInsert,
                       public IHostErase,
                       public IHostFennaway,
                       public IHostProperties,
                       public IHostMultiProperties {
public:
    DialogTestHost();
    ~DialogTestHost() override;

    QString &str_LangFile() override { return langFile; }
    int &int_CodePage() override { return codePage; }
    TFoxBurnerSDK &sdk_Burner() override { return sdk; }
    QComboBox *cb_Drive() override { return drives; }
    QString &str_InitMessage() override { return initMessage; }
    int &IsItDVD() override { return isItDVD; }
    bool &sdk_NoDisc() override { return noDisc; }
    bool &ModalOK() override { return modalOK; }
    void sdk_BurnerEraseDone(const QString &Error) override;
    void DiscType(QString &Text) override { Text = sdk.MediumInformation.MediumType; }
    QTreeWidget *lw_Files() override { return files; }
    pugi::xml_node GlobalNode() override { return globalNode; }
    bool &b_SelHidden() override { return selHidden; }
    int &int_SelPriority() override { return selPriority; }

    // Runs the start-up dialog as a program's start-up routine does.
    void StartUp();
    // Selects drive list entry `index` in the engine and reads its medium with Tfrm_ReadDisc.
    void ReadDisc(int index = 0);

    TFoxBurnerSDK sdk;
    QComboBox *drives;
    QTreeWidget *files;
    QString langFile;
    int codePage = 0;
    QString initMessage = QStringLiteral("not run");
    int isItDVD = -1;
    bool noDisc = false;
    bool modalOK = false;
    QString eraseError = QStringLiteral("not run");
    int eraseDoneCalls = 0;
    QPointer<Tfrm_Erase> frm_Erase;
    pugi::xml_document document;
    pugi::xml_node globalNode;
    bool selHidden = false;
    int selPriority = -1;
};

// Waits, handling events, until `condition` holds; false after about 20 seconds.
bool WaitUntil(const std::function<bool()> &condition);

// Writes a language file into a new folder and registers it; the folder is removed afterwards.
class LanguageFile {
public:
    explicit LanguageFile(DialogTestHost &host, const QByteArray &contents);
    ~LanguageFile();

private:
    DialogTestHost &m_host;
    QTemporaryDir m_dir;
};

// Sends `widget` a close request as the window system does when the user clicks the close box
// or presses Alt+F4.
void UserCloseRequest(QWidget *widget);

// The lines of a rich-text log with the colour of each non-empty line ("" for empty lines).
struct ColouredLine {
    QString text;
    QString color;
    bool operator==(const ColouredLine &) const = default;
};
Q_DECLARE_METATYPE(ColouredLine)
QList<ColouredLine> ColouredLines(const class QTextEdit *log);
QDebug operator<<(QDebug debug, const ColouredLine &line);
