/*
 * Ties a line edit, a memo and a combo box to one dataset field each through a data link, and
 * builds a plain line edit limited by the table catalogue. The link calls DataChange to show the
 * field; typing asks the link for edit mode and sets m_changed; losing the focus runs
 * UpdateRecord, which writes and posts the text. While m_changed is set and the link is editing,
 * DataChange leaves the typed text alone.
 */
#include "records/dialogs/controls/db_edits.h"

#include "common/controls/named.h"
#include "common/controls/named_controls.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "records/catalogue/table_catalogue.h"

#include <QKeyEvent>
#include <QSignalBlocker>

namespace {
// Escape undoes the typing as the original controls did, and the dialog does not close.
bool IsEscape(const QKeyEvent *Event)
{
    // Escape with a modifier is not an undo and goes to the base class.
    return Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier;
}
} // namespace

TDBEdit::TDBEdit(QWidget *Parent) : QLineEdit(Parent)
{
    m_link.OnDataChange = [this] { DataChange(); };
    // textEdited comes from the user's typing and not from setText, so this control needs no
    // m_showing flag as the memo and the combo box do.
    connect(this, &QLineEdit::textEdited, this, [this] {
        // When the link refuses edit mode, the keystroke is taken back by showing the field again.
        if (!m_link.Edit()) {
            DataChange();
            return;
        }
        m_changed = true;
    });
    DataChange();
}

void TDBEdit::SetDataSource(TDataSource *Source)
{
    m_link.SetDataSource(Source);
    DataChange();
}

void TDBEdit::SetDataField(const QString &FieldName)
{
    m_link.FieldName = FieldName;
    DataChange();
}

void TDBEdit::SetMaxTextLength(int Length)
{
    m_maxLength = Length;
    DataChange();
}

void TDBEdit::DataChange()
{
    const TField *field = m_link.Field();
    int length = m_maxLength;
    // The smaller limit wins: with m_maxLength 20 and a field of size 12, 12 characters fit. An
    // m_maxLength of 0 or less means no limit of its own.
    if (field && field->DataType() == TFieldType::ftString && field->Size() > 0 &&
        (length <= 0 || field->Size() < length))
        length = field->Size();
    // 32767 is the default limit of QLineEdit. It is set before the early return below, so a new
    // limit applies even while typed text is kept.
    setMaxLength(length > 0 ? length : 32767);
    if (m_changed && m_link.Editing()) return;
    m_changed = false;
    const QSignalBlocker blocker(this);
    setText(m_link.FieldText());
    setReadOnly(!m_link.CanEdit());
}

bool TDBEdit::UpdateRecord()
{
    if (!m_changed) return true;
    // Cleared before the write, so that a data change raised by posting shows the stored value,
    // and a second call writes nothing.
    m_changed = false;
    const bool ok = m_link.UpdateAndPost(text());
    // A failed write discards the typed text and shows the field's value again.
    if (!ok) DataChange();
    return ok;
}

void TDBEdit::focusOutEvent(QFocusEvent *Event)
{
    QLineEdit::focusOutEvent(Event);
    UpdateRecord();
}

void TDBEdit::keyPressEvent(QKeyEvent *Event)
{
    // Without typed text Escape goes to the base class, so a second press can close the dialog.
    if (IsEscape(Event) && m_changed) {
        // Must be cleared before DataChange, which would otherwise keep the typed text while the
        // link is still editing.
        m_changed = false;
        m_link.CancelEdit();
        DataChange();
        return;
    }
    QLineEdit::keyPressEvent(Event);
}

TDBMemo::TDBMemo(QWidget *Parent) : QPlainTextEdit(Parent)
{
    m_link.OnDataChange = [this] { DataChange(); };
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // textChanged is also emitted by setPlainText; without this test, showing a row would put
        // the dataset into edit mode.
        if (m_showing) return;
        if (!m_link.Edit()) {
            DataChange();
            return;
        }
        m_changed = true;
    });
    DataChange();
}

void TDBMemo::SetDataSource(TDataSource *Source)
{
    m_link.SetDataSource(Source);
    DataChange();
}

void TDBMemo::SetDataField(const QString &FieldName)
{
    m_link.FieldName = FieldName;
    DataChange();
}

void TDBMemo::DataChange()
{
    if (m_changed && m_link.Editing()) return;
    m_changed = false;
    m_showing = true;
    // Memos keep their lines with "\r\n" in the table.
    setPlainText(QString(m_link.FieldText()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_showing = false;
    setReadOnly(!m_link.CanEdit());
}

bool TDBMemo::UpdateRecord()
{
    if (!m_changed) return true;
    m_changed = false;
    // Reverses the conversion in DataChange: "a\nb" on screen is stored as "a\r\nb".
    const bool ok = m_link.UpdateAndPost(toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
    if (!ok) DataChange();
    return ok;
}

void TDBMemo::focusOutEvent(QFocusEvent *Event)
{
    QPlainTextEdit::focusOutEvent(Event);
    UpdateRecord();
}

void TDBMemo::keyPressEvent(QKeyEvent *Event)
{
    if (IsEscape(Event) && m_changed) {
        m_changed = false;
        m_link.CancelEdit();
        DataChange();
        return;
    }
    QPlainTextEdit::keyPressEvent(Event);
}

TDBComboBox::TDBComboBox(QWidget *Parent) : QComboBox(Parent)
{
    setEditable(true);
    m_link.OnDataChange = [this] { DataChange(); };
    connect(this, &QComboBox::currentTextChanged, this, [this] { Typed(); });
    // A pick from the list is a complete entry: it is written at once.
    connect(this, &QComboBox::activated, this, [this] { UpdateRecord(); });
    DataChange();
}

void TDBComboBox::SetDataSource(TDataSource *Source)
{
    m_link.SetDataSource(Source);
    DataChange();
}

void TDBComboBox::SetDataField(const QString &FieldName)
{
    m_link.FieldName = FieldName;
    DataChange();
}

void TDBComboBox::Typed()
{
    if (m_showing) return;
    if (!m_link.Edit()) {
        DataChange();
        return;
    }
    m_changed = true;
}

void TDBComboBox::DataChange()
{
    if (m_changed && m_link.Editing()) return;
    m_changed = false;
    m_showing = true;
    const TField *field = m_link.Field();
    if (field && field->DataType() == TFieldType::ftString && field->Size() > 0 && lineEdit())
        lineEdit()->setMaxLength(field->Size());
    setEditText(m_link.FieldText());
    m_showing = false;
    // QComboBox has no read-only state, so a field that cannot be edited disables the whole
    // control.
    setEnabled(m_link.CanEdit());
}

bool TDBComboBox::UpdateRecord()
{
    if (!m_changed) return true;
    m_changed = false;
    const bool ok = m_link.UpdateAndPost(currentText());
    if (!ok) DataChange();
    return ok;
}

void TDBComboBox::focusOutEvent(QFocusEvent *Event)
{
    QComboBox::focusOutEvent(Event);
    UpdateRecord();
}

// The edit has no data link: the caller has to fill it and store its text. A field without a
// positive catalogue size keeps the default limit.
QLineEdit *PatientFieldEdit(QWidget *Parent, const char *Name, const char *Field)
{
    QLineEdit *edit = NamedEdit(Parent, Name);
    // What the patient table cannot hold is not typed.
    const int size = CatalogueFieldSize(QStringLiteral("PATIENTS.DB"), QLatin1String(Field));
    if (size > 0) edit->setMaxLength(size);
    return edit;
}
