#pragma once

// EOG records stored and loaded through the database module on temporary operator folders,
// in the check table of module "EOG".

#include "eog_fixture.h"

#include "records/db/load_chooser.h"
#include "records/testkit/open_db_fixture.h"

#include <functional>

namespace eogtest {

class TScriptedChooser : public TLoadChooser
{
public:
    std::function<int(TDM1 &)> Script;
    int Choose(TDM1 &Module, TLoadDialogMode) override { return Script(Module); }
};

class EOGDbFixture : public OpenDbFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenDbFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("EOG")));
    }

    // Stores the record as the examination of patient Smith.
    bool Store(TEOGData &Record)
    {
        Record.Patient.Name = QStringLiteral("Smith");
        Record.Patient.CName = QStringLiteral("Anna");
        Record.Patient.BDate = EncodeDate(1980, 5, 2);
        Record.Patient.Sex = QStringLiteral("F");
        return dm->WriteInDB(Record, 1);
    }

    // Loads examination CheckNo into Record through the load dialog.
    bool Load(TEOGData &Record, int PatNo, int CheckNo)
    {
        TScriptedChooser chooser;
        chooser.Script = [&](TDM1 &m) {
            return m.tbPatients.Locate(QStringLiteral("PatNo"), {PatNo}) &&
                           m.tbExamins.Locate(QStringLiteral("CheckNo"), {CheckNo})
                       ? int(mrOk)
                       : int(mrCancel);
        };
        TScopedLoadChooser scope(chooser);
        return dm->ReadFromDB(Record);
    }

    // The check table on the examination's only row.
    TTable &CheckRow()
    {
        dm->tbChecks.First();
        return dm->tbChecks;
    }

    void SetRowBlob(const QByteArray &Bytes)
    {
        TTable &row = CheckRow();
        row.Edit();
        row.FieldByName(QStringLiteral("Data"))->SetAsBlob(Bytes);
        row.Post();
    }

    TScopedChannelCount m_channels{2};
};

} // namespace eogtest
