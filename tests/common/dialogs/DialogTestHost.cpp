/*
 * Acts as a small main window that answers every host interface the common dialogs call, with each
 * answer backed by a public field that tests can set beforehand and check afterwards. The
 * constructor creates the drive list and file tree under the object names the dialogs use. It
 * connects the engine's erase-done signal to sdk_BurnerEraseDone, points translation at langFile
 * and codePage, and starts the XML document at a "compilation" node. The free helpers let a test
 * wait with events running, install a temporary language file, send a close request the way the
 * user would, and read a rich-text log line by line with its colours.
 */
#include "DialogTestHost.h"

#include "common/dialogs/unit_Erase.h"
#include "common/dialogs/unit_Init.h"
#include "common/dialogs/unit_Read.h"
#include "common/unit_Translate.h"
#include "tests/support/Files.h"

#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest/qtestspontaneevent.h>
#include <QTest>

DialogTestHost::DialogTestHost()
{
    drives = new QComboBox(this);
    drives->setObjectName(QStringLiteral("cb_Drive"));
    files = new QTreeWidget(this);
    files->setObjectName(QStringLiteral("lw_Files"));
    sdk.LibraryFolder = QStringLiteral(QM_BIN_DIR);
    // The handler counts each erase-done event and closes frm_Erase when one is set, so an erase
    // test can wait for that dialog to disappear.
    QObject::connect(&sdk, &TFoxBurnerSDK::OnEraseDone, this, [this](const QString &error) { sdk_BurnerEraseDone(error); });
    unit_Translate::SetLanguageSource(&langFile, &codePage);
    globalNode = document.append_child("compilation");
    resize(640, 480);
    show();
}

DialogTestHost::~DialogTestHost()
{
    // Translation is pointed away from this object's fields before they are destroyed.
    unit_Translate::SetLanguageSource(nullptr, nullptr);
    if (sdk.Active())
        sdk.SetActive(false);
}

void DialogTestHost::sdk_BurnerEraseDone(const QString &Error)
{
    ++eraseDoneCalls;
    eraseError = Error;
    if (frm_Erase)
        frm_Erase->close();
}

void DialogTestHost::StartUp()
{
    initMessage.clear();
    Tfrm_Init dialog(this, *this);
    dialog.exec();
}

void DialogTestHost::ReadDisc(int index)
{
    drives->setCurrentIndex(index);
    // The engine gets index + 1, so list entry 0 selects burn device 1.
    sdk.SetBurnDevice(index + 1);
    Tfrm_ReadDisc dialog(this, *this);
    dialog.exec();
}

bool WaitUntil(const std::function<bool()> &condition)
{
    // The deadline is 20000 ms, and the condition is checked again every 5 ms while qWait handles
    // pending events.
    QDeadlineTimer deadline(20000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}

LanguageFile::LanguageFile(DialogTestHost &host, const QByteArray &contents) : m_host(host)
{
    const QString path = qmtest::WriteFile(m_dir.filePath(QStringLiteral("test.lng")), contents);
    // The cache is cleared here and again in the destructor, so no translation from an earlier or
    // later file is reused.
    unit_Translate::ClearCache();
    host.langFile = path;
    host.codePage = 0;
}

LanguageFile::~LanguageFile()
{
    m_host.langFile.clear();
    unit_Translate::ClearCache();
}

void UserCloseRequest(QWidget *widget)
{
    QCloseEvent event;
    // Marking the event as spontaneous makes it look like the window system's close rather than a
    // call to close().
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(widget, &event);   // sendEvent() would clear the spontaneous flag
}

QList<ColouredLine> ColouredLines(const QTextEdit *log)
{
    QList<ColouredLine> lines;
    for (QTextBlock block = log->document()->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        QString color;
        // Only the first fragment of the block is read, so a line in mixed colours reports just
        // its opening colour.
        if (!text.isEmpty())
            color = block.begin().fragment().charFormat().foreground().color().name();
        lines << ColouredLine{text, color};
    }
    return lines;
}

QDebug operator<<(QDebug debug, const ColouredLine &line)
{
    // The saver restores the stream's spacing setting after the nospace() output.
    QDebugStateSaver saver(debug);
    debug.nospace() << '(' << line.text << ", " << line.color << ')';
    return debug;
}
