#pragma once

#include "mfcommon/display/calc/base_object.h"
#include "mfcommon/display/calc/calc_types.h"
#include "mfcommon/display/calc/named_values.h"
#include "mfcommon/display/calc/signals.h"
#include "mfcommon/display/calc/singleton.h"

#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class TCalculationManager;

// A calculation turns the manager's signals into new curves, controlled by its options and
// reporting its results.
class TBaseCalculation : public TBaseListObject
{
public:
    // Kind 1 is a component; a calculation of kind 3 stays outside the manager. Raises
    // EBaseCalculation: erInvalidParameter without a manager or name, erStructuralError when
    // Manager is no calculation manager, erObjectAlreadyExists (with the name) when the manager
    // holds that name. A class with options defines them in its own constructor, the base
    // cannot call the override while it is being built.
    TBaseCalculation(TBaseObject *Manager, const QString &Name, uint8_t Kind);
    ~TBaseCalculation() override;
    QString ClassName() const override { return QStringLiteral("TBaseCalculation"); }

    virtual void DefineOptions() = 0;
    virtual void Calculate(TSignals &Signals, const TNamedValueList &Options, TMultipleDblVectors &NewData,
                           bool &Replaced) = 0;
    // Checks Options, runs Calculate on the manager's signals and stores what it gave. Raises
    // EBaseCalculation erInvalidParameter with the check's message, erInvalidOperation when a
    // signal is not valid.
    virtual void Execute(const TNamedValueList &Options);
    // Every option this calculation defines must be in Options, and Options' conditions hold.
    virtual bool CheckStructure(const TSignals &Signals, const TNamedValueList &Options, QString &Message) const;

    TNamedValueList &GetOptions() { return *m_options; }
    const TNamedValueList &Options() const { return *m_options; }
    TNamedValueList &Results() { return *m_results; }
    TCalculationManager *CalcManager() const { return m_calcManager; }
    const QString &Name() const { return m_name; }
    uint8_t Kind() const { return m_kind; }
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool Enabled) { m_enabled = Enabled; }

private:
    TCalculationManager *m_calcManager = nullptr;
    QString m_name;
    uint8_t m_kind = 0;
    bool m_enabled = true;
    std::unique_ptr<TNamedValueList> m_options;
    std::unique_ptr<TNamedValueList> m_results;
    bool m_registered = false;
};

class TBaseComponent : public TBaseCalculation
{
public:
    using TBaseCalculation::TBaseCalculation;
    QString ClassName() const override { return QStringLiteral("TBaseComponent"); }
};

// K curves in, N curves out.
class TComponentKToN : public TBaseComponent
{
public:
    TComponentKToN(TBaseObject *Manager, const QString &Name) : TBaseComponent(Manager, Name, 1) {}
    QString ClassName() const override { return QStringLiteral("TComponentKToN"); }
};

// The singleton that holds the signals, the registered calculations and their names.
class TCalculationManager : public TBaseSingleton
{
public:
    static QString StaticClassName() { return QStringLiteral("TCalculationManager"); }
    QString ClassName() const override { return StaticClassName(); }
    void InitInstance() override;
    // Frees every calculation, then the names and the signals.
    void DoneInstance() override;

    // False when a calculation of that name is registered. ESpecialCalculation "Failed:
    // InsertCalculation" when the list cannot grow.
    bool InsertCalculation(TBaseCalculation *Calc);
    void RemoveCalculation(TBaseCalculation *Calc);
    // EListError outside the list.
    TBaseCalculation *GetCalculation(int Index) const;
    uint16_t Count() const { return uint16_t(m_calculations.size()); }
    // By name in any case, or nullptr. An empty name raises EBaseCalculation
    // erInvalidParameter; a manager that never had a calculation raises EListError.
    TBaseCalculation *FindCalculation(const QString &Name) const;
    void UpdateNames();
    const QStringList &Names() const { return m_names; }

    TSignals &Signals() { return *m_signals; }
    void SetSignals(const TMultipleDblVectors &Vectors, double SampleDistance);
    void GetSignalsData(TSignalDataKind Kind, TMultipleDblVectors &Vectors) const;
    void ClearSpectra();
    // Runs the enabled calculation of that name, if there is one.
    void ExecuteCalculation(const QString &Name, const TNamedValueList &Options);
    // The results of the calculation executed last; nullptr before, or once it is gone.
    TNamedValueList *LastResults() const { return m_lastResults; }

private:
    friend class TBaseSingleton;
    TCalculationManager() = default;
    ~TCalculationManager() override = default;

    std::vector<TBaseCalculation *> m_calculations;
    bool m_hasList = false;
    QStringList m_names;
    std::unique_ptr<TSignals> m_signals;
    TNamedValueList *m_lastResults = nullptr;
};

TCalculationManager &CalculationManager();
