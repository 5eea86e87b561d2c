#pragma once

#include "platform/db/data_source.h"

#include <QString>

#include <functional>

class TField;

// The link of one data-aware control to one field of a data source: it tells the control
// when to show the field again, puts the data set into edit state when the operator types, and
// writes and posts the control's text when the operator leaves it, as the data-aware controls
// of the original runtime did.
class TFieldDataLink : public TDataLink
{
public:
    QString FieldName;
    // The row, the field's value or the data set's state changed: the control shows Field().
    std::function<void()> OnDataChange;

    // The field of the open data set, or nullptr.
    TField *Field() const;
    // The field's text as a control shows it: empty without a field.
    QString FieldText() const;
    bool Editing() const;
    bool CanModify() const;
    // Typing can change the field: it can be modified and the data set edits or may be put
    // into edit state. Otherwise the control is read-only, as the original controls were.
    bool CanEdit() const;
    // Puts the data set into edit state when the source allows it (AutoEdit); false when the
    // field cannot be edited now.
    bool Edit();
    // Writes Text into the field and posts the row. A value the field refuses gives the
    // database error box, cancels the edit and returns false.
    bool UpdateAndPost(const QString &Text);
    // Cancels a pending edit or insert.
    void CancelEdit();

    void DataEvent(TDataEvent Event) override;

private:
    bool m_writing = false;
};

// A data link that only reports: the cursor moved, the rows changed or the data set opened
// or closed.
class TNotifyDataLink : public TDataLink
{
public:
    std::function<void()> OnChange;
    void DataEvent(TDataEvent Event) override
    {
        if (Event == TDataEvent::deDataSetScroll || Event == TDataEvent::deDataSetChanged ||
            Event == TDataEvent::deActiveChanged)
            if (OnChange) OnChange();
    }
};
