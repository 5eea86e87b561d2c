/*
 * Answers the message boxes of a test by script and gives it a temporary environment. SetUp saves
 * the general data, then points paths, error log and password values at the temporary folder;
 * TearDown puts the changed settings back from that copy. A derived fixture calls this SetUp first
 * and this TearDown last.
 */
#include "records/testkit/db_module_fixture.h"

#include "platform/testkit/registry_values.h"
#include "records/passwd/pwd_dlg.h"

#include <QRegularExpression>

TBoxes::TBoxes(QList<int> answers)
    : m_answers(std::move(answers)), m_scope([this](const TMessageRequest &request) {
          m_requests << request;
          // A box without a Yes button gets OK and uses up no answer.
          if (!(request.Buttons & mbYes)) return int(mrOk);
          // With {mrYes, mrNo} the first question gets Yes and the later ones No. The list must
          // not be empty, as first() needs an element.
          return m_answers.size() > 1 ? m_answers.takeFirst() : m_answers.first();
      })
{
}

QStringList TBoxes::Texts() const
{
    QStringList texts;
    for (const TMessageRequest &r : m_requests)
        texts << r.Text;
    return texts;
}

void DbModuleFixture::SetUp()
{
    ASSERT_NO_FATAL_FAILURE(TempFolderTest::SetUp());
    m_saved = GeneralData();
    QDir().mkpath(m_dir.filePath("base"));
    m_sysIni = &m_sysScope.emplace(&TGeneralData::SysIni, m_dir.filePath("base/diroduro.ini")).Ini();
    D = m_dir.filePath("operator/redivedi");
    GeneralData().UserDBPath = D;
    SetExceptLogFileName(m_dir.filePath("exceptlog.txt"));
    WriteReg(TRegistryRoot::HKEY_LOCAL_MACHINE, QStringLiteral("Master"), QStringLiteral("Master-9"));
    WriteReg(TRegistryRoot::HKEY_LOCAL_MACHINE, QStringLiteral("Init"), QStringLiteral("Init-9"));
    WriteReg(TRegistryRoot::HKEY_LOCAL_MACHINE, QStringLiteral("Clear"), QStringLiteral("Clear-9"));
}

void DbModuleFixture::TearDown()
{
    GeneralData().UserDBPath = m_saved.UserDBPath;
    // The scoped ini goes before SysIni is restored, so the saved value stands last.
    m_sysScope.reset();
    GeneralData().SysIni = m_saved.SysIni;
    GeneralData().BasePath = m_saved.BasePath;
    GeneralData().DBOpen = m_saved.DBOpen;
    GeneralData().ProgIni = m_saved.ProgIni;
    SetExceptLogFileName(QString());
}

void DbModuleFixture::WriteReg(TRegistryRoot root, const QString &name, const QString &value)
{
    WriteRegValue(root, QString::fromLatin1(kPasswordRegKey), name, value);
}

QStringList DbModuleFixture::ExceptEntries() const
{
    const QString text = QString::fromUtf8(ReadBytes(m_dir.filePath("exceptlog.txt")));
    QStringList entries;
    static const QRegularExpression stamp(QStringLiteral("^\\d{8}_\\d{6}: "));
    for (QString entry : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        // An entry without a stamp fails the test but still reaches the list.
        EXPECT_TRUE(stamp.match(entry).hasMatch()) << entry.toStdString();
        entries << entry.remove(stamp);
    }
    return entries;
}
