/*
 * Shows the dialogs of the database one after another on an opened test database and has
 * ExpectLaidOut check each at two sizes. The fixture opens the database before the test body runs,
 * and a list of factories then supplies the forms. One form at a time is built, shown, left to
 * settle, checked and destroyed.
 */
#include "common/testkit/laid_out.h"
#include "records/batch/dm_batch.h"
#include "records/dialogs/db_find_form.h"
#include "records/dialogs/db_list_form.h"
#include "records/dialogs/db_msg_form.h"
#include "records/dialogs/db_read_form.h"
#include "records/dialogs/db_std_form.h"
#include "records/dialogs/db_transfer_form.h"
#include "records/dialogs/db_write_form.h"
#include "records/export/xml_export_form.h"
#include "records/operators/zis_form.h"
#include "records/passwd/passwd_form.h"
#include "records/passwd/pwd_dlg.h"
#include "records/patient/db_picts_form.h"
#include "records/patient/patient_form.h"
#include "records/print/csv_opt_form.h"
#include "records/print/preview_form.h"
#include "records/service/db_alias_form.h"
#include "records/service/db_serv_form.h"
#include "records/service/exp_date_form.h"
#include "records/testkit/open_db_fixture.h"

#include <QApplication>

#include <functional>
#include <memory>

namespace {

// The dialogs of the database as a user meets them, each at its own size and a larger one.
class RecordFormsLaidOut : public OpenDbFixture
{
protected:
    void SetUp() override
    {
        // A fatal failure inside a called function ends just that function, so without the macro
        // Open() would still run after a failed base SetUp.
        ASSERT_NO_FATAL_FAILURE(OpenDbFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(Open());
    }
};

TEST_F(RecordFormsLaidOut, EveryDialogFillsItsWindow)
{
    // Declared outside the loop because two factories capture them by reference; they outlive the
    // forms built from them.
    TDMBatch batch(*dm);
    TPwdDlg password;
    // Factories rather than finished forms, so that no two of these dialogs exist at once.
    const std::function<std::unique_ptr<QWidget>()> factories[] = {
        [this] { return std::make_unique<TfmDBStd>(*dm); },
        [this] { return std::make_unique<TfmDBRead>(*dm); },
        [this] { return std::make_unique<TfmDBWrite>(*dm); },
        [this] { return std::make_unique<TfmDBExport>(*dm); },
        [&] { return std::make_unique<TfmDBServ>(*dm, batch); },
        [] { return std::make_unique<TfmDBList>(); },
        [] { return std::make_unique<TfmDBMsg>(); },
        [this] { return std::make_unique<TfmDBAlias>(*dm); },
        [] { return std::make_unique<TfmDlgExpDate>(); },
        [this] { return std::make_unique<TfmDBPicts>(*dm); },
        [this] { return std::make_unique<TfmPatient>(*dm); },
        [] { return std::make_unique<TfmPreview>(); },
        [] { return std::make_unique<TfmCSVOpt>(); },
        [&] { return std::make_unique<TfmPasswd>(password); },
        [] { return std::make_unique<TfmZIS>(); },
        [this] { return std::make_unique<TfmDlgXMLExport>(*dm); },
    };
    for (const auto &make : factories) {
        const std::unique_ptr<QWidget> form = make();
        SCOPED_TRACE(form->objectName().toStdString());
        form->show();
        // What the form does when it is first shown (fitting a text, a page) comes first.
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
        // Read after the events, so that it is the settled size: a form of 640 by 480 is also
        // checked at 940 by 680.
        const QSize own = form->size();
        ExpectLaidOut(*form, {{own, own + QSize(300, 200)}});
    }
}

} // namespace
