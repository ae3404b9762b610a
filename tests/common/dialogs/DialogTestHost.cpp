#include "DialogTestHost.h"

#include "common/dialogs/unit_Erase.h"
#include "common/dialogs/unit_Init.h"
#include "common/dialogs/unit_Read.h"
#include "common/unit_Translate.h"

#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest/qtestspontaneevent.h>
#include <QFile>
#include <QTest>

using namespace tessamond::devices::emu;

DialogTestHost::DialogTestHost()
{
    drives = new QComboBox(this);
    drives->setObjectName(QStringLiteral("cb_Drive"));
    files = new QTreeWidget(this);
    files->setObjectName(QStringLiteral("lw_Files"));
    sdk.LibraryFolder = QStringLiteral(QM_BIN_DIR);
    QObject::connect(&sdk, &TFoxBurnerSDK::OnEraseDone, this,
                     [this](const QString &error) { sdk_BurnerEraseDone(error); });
    unit_Translate::SetLanguageSource(&langFile, &codePage);
    globalNode = document.append_child("compilation");
    resize(640, 480);
    show();
}

DialogTestHost::~DialogTestHost()
{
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
    sdk.SetBurnDevice(index + 1);
    Tfrm_ReadDisc dialog(this, *this);
    dialog.exec();
}

EmulatedDrives::EmulatedDrives(const Description &description)
{
    m_path = m_dir.filePath(QStringLiteral("drives.json"));
    QString error;
    if (!useDescription(m_path, description, error))
        qFatal("cannot write the drive description: %s", qPrintable(error));
}

EmulatedDrives::~EmulatedDrives()
{
    qunsetenv("QUELLMORE_EMULATED_DRIVES");
}

Medium EmulatedDrives::medium(QChar letter) const
{
    Medium m;
    QString error;
    if (!readMedium(m_path, letter, m, error))
        qWarning("cannot read the medium of %c: %s", char(letter.unicode()), qPrintable(error));
    return m;
}

void EmulatedDrives::setMedium(QChar letter, const Medium &medium) const
{
    QString error;
    if (!saveMediumState(m_path, letter, medium, error))
        qFatal("cannot store the medium: %s", qPrintable(error));
}

Drive MakeDrive(QChar letter, int mediumType, int status, bool writer, const QString &vendor, const QString &product)
{
    Drive d;
    d.letter = letter;
    d.vendor = vendor;
    d.product = product;
    d.writer = writer;
    d.medium.type = mediumType;
    d.medium.status = status;
    return d;
}

bool WaitUntil(const std::function<bool()> &condition)
{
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
    const QString path = m_dir.filePath(QStringLiteral("test.lng"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        qFatal("cannot write the language file");
    file.close();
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
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(widget, &event);   // sendEvent() would clear the spontaneous flag
}

QList<ColouredLine> ColouredLines(const QTextEdit *log)
{
    QList<ColouredLine> lines;
    for (QTextBlock block = log->document()->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        QString color;
        if (!text.isEmpty())
            color = block.begin().fragment().charFormat().foreground().color().name();
        lines << ColouredLine{text, color};
    }
    return lines;
}

QDebug operator<<(QDebug debug, const ColouredLine &line)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << '(' << line.text << ", " << line.color << ')';
    return debug;
}
