#include "common/HostContract.h"

#include <QtTest>
#include <type_traits>

// A host of the erase dialog and the multi-item properties dialog. Each interface member is
// implemented once, however many interfaces declare it.
class ExampleHost : public IHostLanguage, public IHostErase, public IHostMultiProperties, public IHostReadDisc {
public:
    QString &str_LangFile() override { return m_langFile; }
    int &int_CodePage() override { return m_codePage; }
    TFoxBurnerSDK &sdk_Burner() override { return *m_burner; }
    void sdk_BurnerEraseDone(const QString &Error) override { m_eraseError = Error; }
    bool &b_SelHidden() override { return m_selHidden; }
    int &int_SelPriority() override { return m_selPriority; }
    int &IsItDVD() override { return m_isItDvd; }
    bool &sdk_NoDisc() override { return m_noDisc; }

    QString m_langFile, m_eraseError;
    int m_codePage = 0, m_selPriority = -1, m_isItDvd = 1;
    bool m_selHidden = false, m_noDisc = true;
    TFoxBurnerSDK *m_burner = nullptr;
};

// A host that forgot a member of a dialog it contains cannot be instantiated.
class IncompleteHost : public IHostMultiProperties {
public:
    bool &b_SelHidden() override
    {
        static bool b;
        return b;
    }
};

static_assert(!std::is_abstract_v<ExampleHost>);
static_assert(std::is_abstract_v<IncompleteHost>);
static_assert(std::is_convertible_v<ExampleHost *, IHostErase *>);
static_assert(!std::is_convertible_v<ExampleHost *, IHostInsert *>);

// What a dialog does: write the host's fields through its interface.
static void ChooseForSelection(IHostMultiProperties &host, bool hidden, int priority)
{
    host.b_SelHidden() = hidden;
    host.int_SelPriority() = priority;
}

class TestHostContract : public QObject {
    Q_OBJECT
private slots:
    void dialogsWriteTheHostsOwnFields()
    {
        ExampleHost host;
        ChooseForSelection(host, true, 2);
        QCOMPARE(host.m_selHidden, true);
        QCOMPARE(host.m_selPriority, 2);
        static_cast<IHostErase &>(host).sdk_BurnerEraseDone("Erase failed");
        QCOMPARE(host.m_eraseError, QString("Erase failed"));
    }
};

QTEST_GUILESS_MAIN(TestHostContract)
#include "tst_hostcontract.moc"
