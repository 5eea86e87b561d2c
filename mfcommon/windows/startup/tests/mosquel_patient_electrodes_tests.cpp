// The patient form that the multifocal program opens from its analysis window, with an
// electrode parameter typed by the operator: the electrode types the operator had added in the
// acquisition window stay in the program ini and in that window's list.

#include "common/ini/ini_file.h"
#include "common/testkit/click_visible.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/windows/startup/tests/mosquel_fixture.h"
#include "platform/delphi/datetime.h"
#include "platform/testkit/files.h"
#include "platform/testkit/qstring_printer.h"
#include "platform/testkit/wait_until.h"
#include "records/patient/pat_params_form.h"
#include "records/patient/patient_form.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace mfwindows;

namespace {

const QString kElectrodes = QStringLiteral("Electrodes");
// The four standard entries and the two the operator added in the acquisition window.
const QStringList kTypes{"Contact Lens", "Thread", "Other", "HK-loop", "Gold Foil", "Needle"};
const QString kQuestion = QStringLiteral("Silver Wire: Do you want to add it to the list of electrodes?");

class MosquelPatientElectrodes : public MosquelFixture
{
protected:
    void SetUp() override
    {
        MosquelFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartPeer());
        QString text = QStringLiteral("[Electrodes]\n");
        for (int i = 0; i < kTypes.size(); ++i)
            text += QStringLiteral("Type%1=%2\n").arg(i + 1).arg(kTypes.at(i));
        WriteText(ProgIni(), text);
        // Another program's name, already moved into the system configuration.
        WriteBytes(SysIniPath(), ReadBytes(SysIniPath()) + "[Electrodes]\n1=DTL Thread\n");
    }

    QStringList Section(const QString &File) const
    {
        const TIniFile ini(File);
        QStringList values;
        ini.ReadSectionValues(kElectrodes, values);
        return values;
    }

    static QStringList Numbered(const QStringList &Names, const QString &Prefix)
    {
        QStringList keys;
        for (int i = 0; i < Names.size(); ++i)
            keys << QStringLiteral("%1%2=%3").arg(Prefix).arg(i + 1).arg(Names.at(i));
        return keys;
    }

    static QStringList Items(const QComboBox &Combo)
    {
        QStringList items;
        for (int i = 0; i < Combo.count(); ++i)
            items << Combo.itemText(i);
        return items;
    }

    // Replaces the text of the focused field as the operator types it, and leaves it with Tab.
    static void TypeAndTab(QWidget *Field, const QString &Text)
    {
        QTest::keyClick(Field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(Field, Text);
        QTest::keyClick(Field, Qt::Key_Tab);
    }

    // The patient form as the operator fills it: a new patient typed and stored, then a new
    // electrode name typed into the parameter grid, then OK.
    int FillPatientForm(TfmPatient &Form)
    {
        Form.show();
        // A modal form becomes the active window when it opens; offscreen that activation is a
        // queued event. Until it arrives the analysis window stays active, focus moves inside
        // the form send no focus events, and the fields' exit handlers never run.
        // qWaitForWindowActive does not wait for it: a dialog counts as active while the window
        // it belongs to is.
        Form.activateWindow();
        if (!WaitUntil([&] { return QApplication::activeWindow() == &Form; })) {
            ADD_FAILURE() << "the patient form did not become active";
            return int(mrCancel);
        }
        if (!ClickVisible(Form.edDescPatName)) return int(mrCancel);
        TypeAndTab(Form.edDescPatName, QStringLiteral("Jones"));
        TypeAndTab(Form.edDescPatFirstName, QStringLiteral("Ann"));
        TypeAndTab(Form.edDescPatBirth, DateToStr(EncodeDate(1980, 3, 2)));
        if (!ClickVisible(Form.btnStorePat)) return int(mrCancel);
        StoredPatNo = Form.Record->Patient.PatNo;
        // Stored, the patient's examination parameters are offered with their defaults.
        if (!Form.gbPP->isVisible()) {
            ADD_FAILURE() << "no parameter group after storing the patient";
            return int(mrCancel);
        }
        QComboBox *electrode = Form.Params->RowCombo(1);
        if (!electrode || !ClickVisible(electrode)) return int(mrCancel);
        Offered = Items(*electrode);
        QTest::keyClick(electrode->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(electrode->lineEdit(), QStringLiteral("Silver Wire"));
        // Leaving the grid for OK stores the parameters and asks about the new name.
        if (!ClickVisible(Form.btnOK)) return int(mrCancel);
        Form.hide();
        return Form.result();
    }

    int StoredPatNo = 0;
    QStringList Offered;
};

} // namespace

TEST_F(MosquelPatientElectrodes, TheOperatorsElectrodeTypesStayInTheAcquisitionWindow)
{
    int patientForms = 0;
    FormAnswer = [&](QDialog &Dialog) {
        auto *patient = qobject_cast<TfmPatient *>(&Dialog);
        if (!patient) return int(QDialog::Rejected);
        ++patientForms;
        return FillPatientForm(*patient);
    };
    Answer(QStringLiteral("Save as new patient?"), mrYes);
    Answer(kQuestion, mrYes);
    Launch();
    ASSERT_FALSE(m_program->Terminated()) << Boxes().join(QLatin1Char('|')).toStdString();
    TfmAnalysis &analysis = *m_program->Analysis();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&analysis));
    ASSERT_EQ(Items(*m_program->Measure()->cbElec), kTypes);
    const QStringList before = Section(ProgIni());
    ASSERT_EQ(before, Numbered(kTypes, QStringLiteral("Type")));

    // A record whose patient has an electrode parameter to choose.
    analysis.Data().SetPatParam(QStringLiteral("Electrode"), QStringLiteral("Thread"), 2);
    ClearBoxes();
    ASSERT_TRUE(ClickVisible(analysis.btnPatient));
    ASSERT_EQ(patientForms, 1);
    EXPECT_GT(StoredPatNo, 0) << BoxesBesideTheGreeting().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(analysis.Data().Patient.Name, QStringLiteral("Jones"));
    EXPECT_EQ(analysis.Data().Patient.CName, QStringLiteral("Ann"));
    EXPECT_EQ(analysis.Data().GetPatParamValue(QStringLiteral("Electrode")), QStringLiteral("Silver Wire"));
    EXPECT_EQ(BoxesBesideTheGreeting().count(kQuestion), 1) << BoxesBesideTheGreeting().join('|').toStdString();
    // The grid offered the program ini's types with those of the system configuration.
    for (const QString &type : kTypes)
        EXPECT_TRUE(Offered.contains(type)) << type.toStdString();

    // The system configuration now holds every name (the grid's sorted list, the new name
    // last), the program ini still its own list.
    QStringList all = kTypes + QStringList{"DTL Thread"};
    all.sort(Qt::CaseInsensitive);
    all << QStringLiteral("Silver Wire");
    QStringList stored;
    const TIniFile sys(SysIniPath());
    for (int n = 1; n <= all.size() + 1; ++n)
        stored << sys.ReadString(kElectrodes, QString::number(n), QString());
    EXPECT_EQ(stored, all + QStringList{QString()});
    EXPECT_EQ(Section(ProgIni()), before);

    // The acquisition window of the next start still offers every type.
    Finish();
    EXPECT_EQ(Section(ProgIni()), before);
    FormAnswer = nullptr;
    Launch();
    ASSERT_FALSE(m_program->Terminated());
    EXPECT_EQ(Items(*m_program->Measure()->cbElec), kTypes);
    EXPECT_EQ(Section(ProgIni()), before);
}
