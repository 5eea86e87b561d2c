/*
 * Turns button clicks into cursor moves, deletes and cancels on a data set, and enables the
 * buttons by that data set's state. The data link calls UpdateButtons on every event, and BtnClick
 * calls it after the command, so the enabled states are always worked out afresh and not stored.
 * m_kinds and m_buttons run in parallel: the same index gives a button's kind and its widget.
 */
#include "records/dialogs/controls/db_navigator.h"

#include "common/translate/translate.h"
#include "platform/db/dataset.h"
#include "platform/ui/message_dialogs.h"
#include "records/db/db_messages.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

// Passes each data event on without looking at its kind, since an edit state, a cursor move or a
// closed data set can all change which buttons apply. Being nested, it can reach the private
// UpdateButtons.
class TDBNavigator::TLink : public TDataLink
{
public:
    explicit TLink(TDBNavigator &Bar) : m_bar(Bar) {}
    void DataEvent(TDataEvent) override { m_bar.UpdateButtons(); }

private:
    TDBNavigator &m_bar;
};

namespace {
struct TButtonLook
{
    const char *Name;
    QStyle::StandardPixmap Icon;
};

TButtonLook LookOf(TNavigateBtn Button)
{
    switch (Button) {
    case TNavigateBtn::nbFirst: return {"nbFirst", QStyle::SP_MediaSkipBackward};
    case TNavigateBtn::nbPrior: return {"nbPrior", QStyle::SP_MediaSeekBackward};
    case TNavigateBtn::nbNext: return {"nbNext", QStyle::SP_MediaSeekForward};
    case TNavigateBtn::nbLast: return {"nbLast", QStyle::SP_MediaSkipForward};
    case TNavigateBtn::nbDelete: return {"nbDelete", QStyle::SP_TrashIcon};
    case TNavigateBtn::nbCancel: return {"nbCancel", QStyle::SP_DialogCancelButton};
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new kind is left out.
    return {"nb", QStyle::SP_CustomBase};
}
} // namespace

TDBNavigator::TDBNavigator(const QList<TNavigateBtn> &Buttons, QWidget *Parent)
    : QWidget(Parent), m_link(std::make_unique<TLink>(*this)), m_kinds(Buttons)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (TNavigateBtn kind : Buttons) {
        const TButtonLook look = LookOf(kind);
        auto *button = new QToolButton(this);
        button->setObjectName(QLatin1String(look.Name));
        button->setIcon(style()->standardIcon(look.Icon));
        button->setAutoRaise(false);
        // The kind is captured by value, because the loop variable is gone by the time of the
        // click.
        connect(button, &QToolButton::clicked, this, [this, kind] { BtnClick(kind); });
        layout->addWidget(button);
        m_buttons << button;
    }
    // Gives the buttons a defined state before a data source is set.
    UpdateButtons();
}

// Defined here because the unique_ptr needs the complete TLink to delete it.
TDBNavigator::~TDBNavigator() = default;

void TDBNavigator::SetDataSource(TDataSource *Source)
{
    m_link->SetDataSource(Source);
    UpdateButtons();
}

TDataSource *TDBNavigator::DataSource() const
{
    return m_link->DataSource();
}

// Surplus hints are ignored, and buttons without a hint keep the tool tip they have.
void TDBNavigator::SetHints(const QStringList &Hints)
{
    for (int i = 0; i < m_buttons.size() && i < Hints.size(); ++i)
        m_buttons[i]->setToolTip(Hints[i]);
}

// If a kind was given twice, the first button is returned.
QToolButton *TDBNavigator::Button(TNavigateBtn Button) const
{
    const qsizetype i = m_kinds.indexOf(Button);
    return i < 0 ? nullptr : m_buttons[i];
}

// Does nothing without an open data set. Database errors end here in a message box, as an
// exception must not pass through Qt's event handling.
void TDBNavigator::BtnClick(TNavigateBtn Button)
{
    TDataSet *dataSet = m_link->DataSet();
    if (!dataSet || !dataSet->Active()) return;
    try {
        switch (Button) {
        case TNavigateBtn::nbFirst: dataSet->First(); break;
        case TNavigateBtn::nbPrior: dataSet->Prior(); break;
        case TNavigateBtn::nbNext: dataSet->Next(); break;
        case TNavigateBtn::nbLast: dataSet->Last(); break;
        case TNavigateBtn::nbDelete:
            // The row is tested first, so an empty data set does not bring up the question.
            if (dataSet->HasCurrentRow() && DBConfirm(TranslateText(QStringLiteral("Delete record?"))) == mrYes)
                dataSet->Delete();
            break;
        case TNavigateBtn::nbCancel:
            if (dataSet->State() == TDataSetState::dsEdit || dataSet->State() == TDataSetState::dsInsert)
                dataSet->Cancel();
            break;
        }
    } catch (const Exception &e) {
        DBError(e.Message());
    }
    UpdateButtons();
}

// The flag row implies an open data set, so Bof and Eof are not asked on a null pointer. While a
// row is being edited Cancel is enabled and Delete is not; in browse state with a current row it
// is the other way round.
void TDBNavigator::UpdateButtons()
{
    TDataSet *dataSet = m_link->DataSet();
    const bool active = dataSet && dataSet->Active();
    const bool editing =
        active && (dataSet->State() == TDataSetState::dsEdit || dataSet->State() == TDataSetState::dsInsert);
    const bool row = active && dataSet->HasCurrentRow();
    for (int i = 0; i < m_buttons.size(); ++i) {
        bool enabled = false;
        switch (m_kinds[i]) {
        case TNavigateBtn::nbFirst:
        case TNavigateBtn::nbPrior: enabled = row && !dataSet->Bof(); break;
        case TNavigateBtn::nbNext:
        case TNavigateBtn::nbLast: enabled = row && !dataSet->Eof(); break;
        case TNavigateBtn::nbDelete: enabled = row && !editing; break;
        case TNavigateBtn::nbCancel: enabled = editing; break;
        }
        m_buttons[i]->setEnabled(enabled);
    }
}
