/*
 * Stands between one control and one field: it reads the field's text, starts an edit, writes and
 * posts, and reports outside changes through OnDataChange. Edit and UpdateAndPost hold m_writing
 * during their own calls, and DataEvent drops whatever arrives in that time.
 */
#include "records/dialogs/controls/field_data_link.h"

#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "records/db/db_messages.h"

// Looked up anew on every call, so no field pointer is kept after the data set closes.
TField *TFieldDataLink::Field() const
{
    TDataSet *dataSet = DataSet();
    if (!dataSet || !dataSet->Active() || FieldName.isEmpty()) return nullptr;
    return dataSet->FindField(FieldName);
}

QString TFieldDataLink::FieldText() const
{
    const TField *field = Field();
    if (!field || !field->DataSet()->HasCurrentRow()) return QString();
    try {
        return field->AsString();
    } catch (const Exception &) {
        return QString();
    }
}

bool TFieldDataLink::Editing() const
{
    const TDataSet *dataSet = DataSet();
    return dataSet && (dataSet->State() == TDataSetState::dsEdit || dataSet->State() == TDataSetState::dsInsert);
}

bool TFieldDataLink::CanModify() const
{
    const TField *field = Field();
    return field && !field->ReadOnly() && !field->Calculated() && field->DataSet()->CanModify();
}

bool TFieldDataLink::CanEdit() const
{
    return CanModify() && (Editing() || DataSource()->AutoEdit);
}

bool TFieldDataLink::Edit()
{
    if (Editing()) return true;
    if (!CanModify() || !DataSource()->AutoEdit) return false;
    try {
        // Entering edit state raises an event that would make the control reload the field while
        // the operator is typing; the flag holds it back.
        m_writing = true;
        DataSet()->Edit();
        m_writing = false;
        return true;
    } catch (const Exception &e) {
        m_writing = false;
        DBError(e.Message());
        return false;
    }
}

bool TFieldDataLink::UpdateAndPost(const QString &Text)
{
    TField *field = Field();
    if (!field || !Editing()) return false;
    m_writing = true;
    try {
        // Unchanged text is not assigned, but the row is still posted, which ends the edit state.
        if (field->AsString() != Text) field->SetAsString(Text);
        field->DataSet()->Post();
        m_writing = false;
    } catch (const Exception &e) {
        // Cleared before CancelEdit, so the events of the cancel reach the control and it can show
        // the stored value again.
        m_writing = false;
        CancelEdit();
        DBError(e.Message());
        return false;
    }
    // The events of the write were dropped, so the control is told once here and shows the text as
    // the field returns it.
    if (OnDataChange) OnDataChange();
    return true;
}

void TFieldDataLink::CancelEdit()
{
    TDataSet *dataSet = DataSet();
    if (!dataSet || !Editing()) return;
    try {
        dataSet->Cancel();
    } catch (const Exception &) {
    }
}

void TFieldDataLink::DataEvent(TDataEvent Event)
{
    // The control's own write reports back; the control already shows what it wrote.
    if (m_writing || Event == TDataEvent::deLayoutChanged) return;
    if (OnDataChange) OnDataChange();
}
