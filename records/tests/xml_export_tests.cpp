// The XML export on a real working database: archives read back with python3's zipfile, the
// document's order and values, the blocks of "export.bin", the per-patient names and numbering.

#include "common/config/general_data.h"
#include "common/files/dir_delete.h"
#include "common/version/version_info.h"
#include "platform/db/field.h"
#include "platform/db/table.h"
#include "platform/testkit/files.h"
#include "platform/testkit/qstring_printer.h"
#include "platform/ui/message_dialogs.h"
#include "records/export/xml_export_form.h"
#include "records/export/zip_helper.h"
#include "records/testkit/open_db_fixture.h"

#include <QCheckBox>
#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QIODevice>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Writes a protocol and data block that name the examination (none for the data of odd ones).
class TBlockRecord : public TInfoRecord
{
public:
    void WriteProtocolStream(QIODevice &Stream) override { Stream.write("P" + QByteArray::number(CheckNo)); }
    // Number 2 yields "P2" and "DATA-2", number 1 yields "P1" and an empty data stream, so
    // neighbouring examinations differ in the blocks they fill.
    void WriteDataStream(QIODevice &Stream) override
    {
        if (CheckNo % 2 == 0) Stream.write("DATA-" + QByteArray::number(CheckNo));
    }
};

// The archive's entry names, then the file bytes of each, as python3's zipfile reads them.
QStringList ReadArchive(const QString &Archive, QByteArray &Xml, QByteArray &Bin)
{
    // Standard output carries the names, so the contents come back through two files beside the
    // archive. testzip() returns the first entry with a bad checksum; a damaged archive therefore
    // trips the assert and ends with a non-zero exit code.
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys,zipfile\nz=zipfile.ZipFile(sys.argv[1])\nassert z.testzip() is None\n"
                                 "print('|'.join(z.namelist()))\nopen(sys.argv[2],'wb').write(z.read('export.xml'))\n"
                                 "open(sys.argv[3],'wb').write(z.read('export.bin'))"),
                  Archive, Archive + QStringLiteral(".xml"), Archive + QStringLiteral(".bin")});
    // A failed run returns one string, python's error text, and leaves Xml and Bin as they were.
    // The callers expect two names, so this answer fails their check.
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return {QString::fromUtf8(python.readAllStandardError())};
    Xml = ReadBytes(Archive + QStringLiteral(".xml"));
    Bin = ReadBytes(Archive + QStringLiteral(".bin"));
    // print() ends with a line break; without trimmed() the last name would read "export.bin\n"
    // and compare unequal.
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed().split(QLatin1Char('|'));
}

// Direct child elements in document order. Deeper levels are not entered, and a null or childless
// element gives an empty list.
QStringList ChildNames(const QDomElement &Element)
{
    QStringList names;
    for (QDomElement c = Element.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        names << c.tagName();
    return names;
}

// Ties the export dialog to the fixture's database: Run() takes it through one export and Folder()
// is where the archives are then looked for. Tests that need the database call Open() themselves,
// since some work on plain files alone.
class XmlExport : public OpenDbFixture
{
protected:
    void SetUp() override
    {
        // A fatal failure returns from the function it occurs in and no further. The macro is what
        // stops this function too when the base SetUp() has failed.
        ASSERT_NO_FATAL_FAILURE(OpenDbFixture::SetUp());
        // The system configuration registers the base folder for deletes; the fixture has none.
        SetDeleteRoots({GeneralData().BasePath});
    }
    void TearDown() override
    {
        // The roots are kept outside the fixture object, so they are emptied here; otherwise the
        // next test would start with this one's folder registered.
        SetDeleteRoots({});
        OpenDbFixture::TearDown();
    }
    QString Folder() const { return GeneralData().BasePath + QStringLiteral("/XMLExport"); }
    // click() calls the connected handler before it returns, so the tests can look for the archive
    // without waiting. The memo text is copied into log because the dialog ends with this
    // function, while the failure messages still need it.
    void Run(bool PerPatient)
    {
        TfmDlgXMLExport dialog(*dm);
        dialog.Record = &record;
        dialog.cbPerPat->setChecked(PerPatient);
        dialog.Button1->click();
        log = dialog.Memo1->toPlainText();
    }
    // The dialog is given a pointer to this record, so it has to outlive the dialog; as a fixture
    // member it does.
    TBlockRecord record;
    QString log;
};

TEST_F(XmlExport, WholeDatabaseArchiveInOrderWithBlocks)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    StoreExam(QStringLiteral("Smith\u0141"), QStringLiteral("Anna"), EncodeDate(1980, 5, 2), QStringLiteral("F"));
    // Stored between two patients with examinations, so leaving it out must not disturb the
    // neighbours on either side.
    StorePatient(QStringLiteral("Nobody"), QStringLiteral("Carl"), EncodeDate(1970, 1, 9), QStringLiteral("M"));
    StoreExam(QStringLiteral("Miller"), QStringLiteral("Eve"), EncodeDate(1990, 2, 3), QStringLiteral("F"));
    Run(false);
    const QString archive = Folder() + QStringLiteral("/dbexport_RURI.qvx");
    QByteArray xml, bin;
    ASSERT_EQ(ReadArchive(archive, xml, bin), (QStringList{QStringLiteral("export.xml"), QStringLiteral("export.bin")}))
        << log.toStdString();
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n"));
    // U+0141 is decimal 321, hence the number in the reference.
    EXPECT_TRUE(xml.contains("Smith&#321;")) << "outside windows-1252: a character reference";
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(xml));
    const QDomElement patients = doc.documentElement().firstChildElement(QStringLiteral("Patients"));
    EXPECT_EQ(ChildNames(patients).size(), 2) << "the patient without examinations is left out";
    // The first patient written has to be the first one stored; an order by name would put Miller
    // before Smith.
    const QDomElement pat = patients.firstChildElement();
    // The whole list is compared, so an element that is missing, added or moved fails here.
    EXPECT_EQ(ChildNames(pat),
              (QStringList{"Patno", "Title", "Name", "BDate", "ID", "Sex", "FName", "Insur", "LPhone", "CPhone",
                           "EMail", "PCode", "City", "Addr1", "Addr2", "Memo", "binary", "Examinations"}));
    EXPECT_EQ(pat.firstChildElement(QStringLiteral("Name")).text(), QStringLiteral("Smith\u0141"));
    EXPECT_EQ(pat.firstChildElement(QStringLiteral("BDate")).text(), QStringLiteral("1980-05-02"));
    // Declared outside the patient loop because the blocks of both patients lie in the same
    // export.bin. A block with offset 0 and size 2 moves end to 2, and the next block must then
    // start at 2, whichever examination it belongs to.
    qint64 end = 0;
    for (QDomElement p = pat; !p.isNull(); p = p.nextSiblingElement()) {
        const QDomElement exam = p.firstChildElement(QStringLiteral("Examinations")).firstChildElement();
        // mid(0, 15) holds the fifteen leading names to their order and leaves the later children,
        // such as binary, out of the comparison.
        EXPECT_EQ(ChildNames(exam).mid(0, 15),
                  (QStringList{"chkno", "pfile", "class", "ctype", "organ", "norml", "normc", "clinn", "clina", "opera",
                               "credt", "moddt", "reslt", "einfo", "version"}));
        // The summary carries the examination's own number, so text taken from a neighbouring
        // examination would not match.
        EXPECT_EQ(exam.firstChildElement(QStringLiteral("einfo")).text(),
                  QStringLiteral("Exam ") + exam.firstChildElement(QStringLiteral("chkno")).text());
        // Ten characters of date, the T and twelve of time with milliseconds make 23.
        EXPECT_EQ(exam.firstChildElement(QStringLiteral("credt")).text().size(), 23) << "yyyy-mm-ddThh:nn:ss.zzz";
        const QDomElement binary = exam.firstChildElement(QStringLiteral("binary"));
        for (QDomElement block = binary.firstChildElement(); !block.isNull(); block = block.nextSiblingElement()) {
            if (block.tagName() == QLatin1String("media")) continue;
            // A missing or unreadable number becomes 0 here, which breaks the chain as soon as end
            // has moved past 0.
            const qint64 offs = block.firstChildElement(QStringLiteral("offs")).text().toLongLong();
            const qint64 size = block.firstChildElement(QStringLiteral("size")).text().toLongLong();
            EXPECT_EQ(offs, end) << "ascending, not overlapping";
            end = offs + size;
        }
    }
    // Together with the offset check this shows that the blocks fill export.bin without a gap and
    // that no bytes follow the last one.
    EXPECT_EQ(end, bin.size());
    EXPECT_FALSE(QDir(Folder() + QStringLiteral("/tmpf$")).exists());
}

// Its examination summary holds line breaks of every kind, a tab and a no-break space.
class TMixedInfoRecord : public TBlockRecord
{
public:
    bool ShowCheckInfo(TDataSet &, TDataSet &, QStringList &MemoLines) override
    {
        // The first entry breaks with \r\n and the second with U+2028, two forms that MemoText()
        // turns into a plain newline. U+1D11E needs a surrogate pair in UTF-16, which has to end
        // up as one character reference.
        MemoLines = {QStringLiteral("Exam %1\r\nsecond\tline").arg(CheckNo),
                     QStringLiteral("a\u2028b\u00a0c & <d> \"e\" \u2026\u0081\U0001D11E"), QString()};
        return true;
    }
};

// Byte for byte as the export has always written it: markup, indentation, the Windows-1252
// bytes, character references for the rest (also beyond the BMP), blanks kept in CDATA.
TEST_F(XmlExport, DocumentBytesStayAsWritten)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // The name holds the characters with a meaning in markup. The first name has two characters
    // that Windows-1252 can hold, the euro sign among them.
    StoreExam(QStringLiteral("M\u00fcller & <Sons> \"A\""), QStringLiteral("Zo\u00eb\u20ac"), EncodeDate(1980, 5, 2),
              QStringLiteral("F"));
    StorePatient(QStringLiteral("Nobody"), QStringLiteral("Carl"), EncodeDate(1970, 1, 9), QStringLiteral("M"));
    // U+1F600 lies beyond the BMP, U+0141 outside Windows-1252, and U+000B is a control character
    // that XML 1.0 does not allow.
    StoreExam(QStringLiteral("\U0001F600 Smile\u0141"), QStringLiteral("Ann\u000bMarie"), EncodeDate(1990, 2, 3),
              QStringLiteral("M"));
    // A first name of three blanks is the case for CDATA; the empty sex stands beside it as a
    // value with no characters at all.
    StoreExam(QStringLiteral("Blank"), QStringLiteral("   "), EncodeDate(2001, 12, 31), QStringLiteral(""));
    // Run() would hand over the fixture's own record, so the dialog is driven by hand here. The
    // record is declared before the dialog and is thus destroyed after it.
    TMixedInfoRecord mixed;
    TfmDlgXMLExport dialog(*dm);
    dialog.Record = &mixed;
    dialog.Button1->click();
    QByteArray xml, bin;
    ASSERT_EQ(ReadArchive(Folder() + QStringLiteral("/dbexport_RURI.qvx"), xml, bin).size(), 2)
        << dialog.Memo1->toPlainText().toStdString();
    // The version changes with every build.
    xml.replace("<version>" + GetFullVersion().toLatin1() + "</version>", "<version>VERSION</version>");
    // The stored file has the word VERSION where the build's version would stand. When the
    // export's bytes are meant to change, the new file needs the same replacement.
    const QByteArray golden = ReadBytes(QStringLiteral(OSTREL_TEST_DATA_DIR "/xml_export_golden.xml"));
    EXPECT_EQ(xml, golden);
}

TEST_F(XmlExport, PerPatientArchivesCountSkippedPatientsAndStayInTheFolder)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // Stored first and without an examination, so it gets no archive, and the number in the other
    // patient's file name is checked with a skipped patient before it.
    StorePatient(QStringLiteral("Nobody"), QStringLiteral("Carl"), EncodeDate(1970, 1, 9), QStringLiteral("M"));
    StoreExam(QStringLiteral("../evil"), QStringLiteral("Anna"), EncodeDate(1980, 5, 2), QStringLiteral("F"));
    Run(true);
    const QStringList files = QDir(Folder()).entryList(QDir::Files);
    // The slash of "../evil" becomes an underscore, giving ".._evil". With no separator left, the
    // name cannot lead to another folder.
    EXPECT_EQ(files, QStringList{QStringLiteral("export_RURI_.._evil_1.qvx")}) << log.toStdString();
    EXPECT_TRUE(QDir(m_dir.path()).entryList({QStringLiteral("*.qvx")}, QDir::Files).isEmpty());
}

TEST_F(XmlExport, VeterinaryPatientKeepsOwnerAndBreed)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    dm->SetVeterinaryMode(true, true);
    struct TCase
    {
        QString Name, Owner, Notice, Breed;
    };
    // The breed lives in the patient's notice; a breed never entered reads "(Field n/a)".
    const QList<TCase> cases{{"Rex", "Owner Jones", "calm\r\nF=BREED:Beagle", "Beagle"},
                             {"Tom", "Owner Smith", "F=BREED:(Field n/a)", ""},
                             {"Kit", "Owner Brown", "", ""}};
    for (const TCase &c : cases) {
        // The argument that is the first name elsewhere carries the owner in veterinary mode; the
        // export has to write it as Owner and leave FName out.
        StoreExam(c.Name, c.Owner, EncodeDate(2015, 1, 1), QStringLiteral("M"));
        TTable &patients = dm->tbPatients;
        // Edit() changes the current row, so Locate() has to reach the patient first. If it finds
        // none, the assert ends the test before another patient's notice is overwritten.
        ASSERT_TRUE(patients.Locate(QStringLiteral("Name"), {c.Name}));
        patients.Edit();
        patients.FieldByName(QStringLiteral("Notice"))->SetAsString(c.Notice);
        patients.Post();
    }
    Run(false);
    QByteArray xml, bin;
    ASSERT_EQ(ReadArchive(Folder() + QStringLiteral("/dbexport_RURI.qvx"), xml, bin).size(), 2) << log.toStdString();
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(xml));
    QDomElement pat = doc.documentElement().firstChildElement(QStringLiteral("Patients")).firstChildElement();
    // Walks the patients and the cases side by side, which relies on the export keeping the order
    // of storing. Fewer patients than cases make pat null and stop the test at the assert.
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        ASSERT_FALSE(pat.isNull());
        EXPECT_EQ(pat.firstChildElement(QStringLiteral("Name")).text(), c.Name);
        EXPECT_EQ(pat.firstChildElement(QStringLiteral("Owner")).text(), c.Owner);
        EXPECT_EQ(pat.firstChildElement(QStringLiteral("Breed")).text(), c.Breed);
        // Color and Race have to be present whatever their text is, while FName has to be absent.
        EXPECT_FALSE(pat.firstChildElement(QStringLiteral("Color")).isNull());
        EXPECT_FALSE(pat.firstChildElement(QStringLiteral("Race")).isNull());
        EXPECT_TRUE(pat.firstChildElement(QStringLiteral("FName")).isNull());
        pat = pat.nextSiblingElement();
    }
}

TEST_F(XmlExport, FailedZipLeavesTheOlderArchive)
{
    // The working folder is set up by hand with one of the two files, so ZipFolder() is tested
    // without the dialog or an open database.
    QDir().mkpath(Folder() + QStringLiteral("/tmpf$"));
    const QString archive = Folder() + QStringLiteral("/dbexport_RURI.qvx");
    WriteBytes(archive, "older archive");
    WriteBytes(Folder() + QStringLiteral("/tmpf$/export.xml"), "<ZQDBEXP/>");
    TZipHelper zip;
    // Collects the message texts, so it has to exist before ZipFolder() is called.
    TRecordingResponder shown;
    // export.bin is missing.
    EXPECT_FALSE(zip.ZipFolder(Folder() + QStringLiteral("/tmpf$"), archive, QString(),
                               {QStringLiteral("export.xml"), QStringLiteral("export.bin")}));
    EXPECT_EQ(ReadBytes(archive), QByteArray("older archive"));
    // QDir::Files passes over the tmpf$ folder, so the older archive must be the one file left: a
    // half-written new one would show up here.
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files), QStringList{QStringLiteral("dbexport_RURI.qvx")});
    // Fatal on purpose, because the next line reads the first text.
    ASSERT_EQ(shown.Texts().size(), 1);
    EXPECT_TRUE(shown.Texts()[0].startsWith(QStringLiteral("Unable to compress: "))) << shown.Texts()[0].toStdString();
}

TEST_F(XmlExport, TheNewArchiveReplacesTheOlderInOneStep)
{
    struct TCase
    {
        // Older and Built say which files exist before the move, Moved and After what is expected
        // of it. In the last row there is no temporary file to move, so the call must fail and
        // "older" must stay.
        const char *Name;
        bool Older, Built, Moved;
        QByteArray After;
    };
    const QString archive = Folder() + QStringLiteral("/dbexport_RURI.qvx");
    const QString temporary = archive + QStringLiteral(".part");
    for (const TCase &c : {TCase{"over an older archive", true, true, true, "new"},
                           TCase{"without an older archive", false, true, true, "new"},
                           TCase{"a failed move keeps the older archive", true, false, false, "older"}}) {
        // The rows share both paths: the first leaves "new" in the archive, which the second needs
        // gone. Removing a file that does not exist merely returns false.
        QFile::remove(archive);
        QFile::remove(temporary);
        if (c.Older) WriteBytes(archive, "older");
        if (c.Built) WriteBytes(temporary, "new");
        QString cause;
        EXPECT_EQ(MoveArchiveIntoPlace(temporary, archive, cause), c.Moved) << c.Name;
        EXPECT_EQ(ReadBytes(archive), c.After) << c.Name;
        EXPECT_FALSE(QFileInfo::exists(temporary)) << c.Name;
        // A cause is given exactly when the move fails.
        EXPECT_EQ(cause.isEmpty(), c.Moved) << c.Name;
    }
}

TEST(ArchiveName, UnsafeCharactersAndDotNames)
{
    struct TCase
    {
        QString Name, Part;
    };
    // In the second case each of the eight forbidden characters becomes its own underscore, six of
    // them after the c. Names that are empty or made of one or two dots become "_" as a whole,
    // while the dots in "../x" stay because more follows them.
    for (const TCase &c : {TCase{"../x", ".._x"}, TCase{"a\\b:c*?\"<>|", "a_b_c______"}, TCase{"", "_"},
                           TCase{".", "_"}, TCase{"..", "_"}, TCase{QStringLiteral("t\tab"), "t_ab"},
                           TCase{QStringLiteral("M\u00fcller"), QStringLiteral("M\u00fcller")}})
        EXPECT_EQ(ArchiveNamePart(c.Name), c.Part) << c.Name.toStdString();
}

// What a plain-text memo holds after taking the lines (as Qt's memo was seen to keep them).
TEST(ExamInfo, LinesAsAMemoHoldsThem)
{
    struct TCase
    {
        QStringList Lines;
        QString Text;
    };
    const QChar nbsp(0x00A0), lineSep(0x2028), paraSep(0x2029);
    // A \r\n pair counts as one break and a lone \r as one too, so "a\r\nb" and "c\rd" give four
    // lines. A \r at the end leaves a closing newline. The no-break space becomes a plain blank,
    // but tabs and trailing blanks stay.
    for (const TCase &c :
         {TCase{{}, ""}, TCase{{"a", "", "b"}, "a\n\nb"}, TCase{{"a\r\nb", "c\rd"}, "a\nb\nc\nd"},
          TCase{{"a\r\n\r\nb", "e\r"}, "a\n\nb\ne\n"}, TCase{{QStringLiteral("x") + nbsp + "y"}, "x y"},
          TCase{{QStringLiteral("x") + lineSep + "y" + paraSep + "z"}, "x\ny\nz"},
          TCase{{"\tx  ", QStringLiteral("M\u00fcller")}, QStringLiteral("\tx  \nM\u00fcller")}})
        EXPECT_EQ(MemoText(c.Lines), c.Text) << c.Lines.join('|').toStdString();
}

} // namespace
