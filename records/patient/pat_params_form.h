#pragma once

#include <QList>
#include <QSet>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QScrollArea;
class QTableWidget;
class TSIROdata;

// The patient examination parameters of a record in a grid ("Parameter", "Value"): read-only
// rows as text, editable rows (modes 2 and 3) with a combo box over the value cell. Embedded in
// the patient form and in the dialogs of the examination model.
class TfrmPatParams : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kRowHeight = 21;

    explicit TfrmPatParams(QWidget *Parent = nullptr);
    ~TfrmPatParams() override;

    // The visible parameters of Record with their values, or their defaults with ShowDefaults.
    void ShowParams(TSIROdata &Record, bool ShowDefaults);
    // Takes the combo texts into Record; a new electrode name is offered for the list once.
    void StoreParams(TSIROdata &Record);
    // The defaults into Record's values, then shown.
    void ShowDefaultParams(TSIROdata &Record);

    // The combo box of a grid row, or nullptr.
    QComboBox *RowCombo(int Row) const;
    int ComboCount() const { return int(m_combos.size()); }

    QWidget *paPP;
    QScrollArea *sbPP;
    QTableWidget *sgPP;

private:
    struct TRowCombo
    {
        int Row;
        int Param; // index into the record's parameter lists
        QComboBox *Combo;
    };
    void ClearCombos();
    QWidget *m_content;
    QList<TRowCombo> m_combos;
    // Electrode names the operator chose not to add: not offered again.
    QSet<QString> m_declined;
};
