#pragma once

// The database module open on temporary operator folders, for the tests of the dialogs and
// forms that work on it: a record whose examination summary names its check row, the short
// date format day.month.year, and a test clock.

#include "platform/clock/clock.h"
#include "platform/delphi/datetime.h"
#include "platform/testkit/format_settings_restorer.h"
#include "records/db/dm1.h"
#include "records/exam/siro_data.h"
#include "records/testkit/db_module_fixture.h"

#include <memory>

// Its summary of a check row is the line "Exam <CheckNo>".
class TInfoRecord : public TSIROdata
{
public:
    explicit TInfoRecord(const QString &Type = QStringLiteral("RURI"));
    bool ShowCheckInfo(TDataSet &Examins, TDataSet &Checks, QStringList &MemoLines) override;
};

class OpenDbFixture : public DbModuleFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The module open on the working database for the check type, boxes forgotten.
    void Open(const QString &CheckType = QStringLiteral("RURI"));
    // A patient with one stored examination of one step of the module's check type; its PatNo.
    int StoreExam(const QString &Name, const QString &CName, TDateTime BDate, const QString &Sex);
    // A patient alone; its PatNo.
    int StorePatient(const QString &Name, const QString &CName, TDateTime BDate, const QString &Sex);
    // An examination row of another check type for the patient, without steps; its CheckNo.
    int AddForeignExam(int PatNo, const QString &CheckType);
    // Name of the module's current patient row.
    QString CurrentName() const;

    TTestClock m_clock;
    TScopedClock m_clockScope{m_clock};
    TFormatSettingsRestorer m_formats;
    TBoxes boxes{{mrYes}};
    std::unique_ptr<TInfoRecord> work;
    std::unique_ptr<TDM1> dm;
};
