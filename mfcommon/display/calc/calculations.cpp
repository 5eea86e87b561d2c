/*
 * Runs named calculations on a shared set of signals that the manager singleton holds. A
 * calculation registers itself with the manager while it is constructed and leaves it when
 * destroyed. ExecuteCalculation finds it by name, Execute checks the options, lets Calculate
 * produce new curves and writes them back to the manager's signals, and the manager then remembers
 * whose results are the latest.
 */
#include "mfcommon/display/calc/calculations.h"

#include "mfcommon/display/calc/calc_exception.h"

#include <new>

TCalculationManager &CalculationManager()
{
    return TBaseSingleton::Instance<TCalculationManager>();
}

TBaseCalculation::TBaseCalculation(TBaseObject *Manager, const QString &Name, uint8_t Kind)
    : TBaseListObject(Manager), m_name(Name), m_kind(Kind)
{
    if (!Manager || Name.isEmpty()) throw EBaseCalculation(TErrorID::erInvalidParameter);
    m_calcManager = dynamic_cast<TCalculationManager *>(Manager);
    if (!m_calcManager) throw EBaseCalculation(TErrorID::erStructuralError);
    m_options = std::make_unique<TNamedValueList>(this);
    m_results = std::make_unique<TNamedValueList>(this);
    // Kind 3 leaves here with m_registered still false, so the manager neither finds nor frees
    // such a calculation; its creator has to delete it.
    if (Kind == 3) return;
    if (!m_calcManager->InsertCalculation(this)) throw EBaseCalculation(TErrorID::erObjectAlreadyExists, Name);
    // Set after the insertion succeeded, so the destructor takes out just what was put in.
    m_registered = true;
    SetListRef(m_calcManager);
}

TBaseCalculation::~TBaseCalculation()
{
    // The destructor body runs before the members are destroyed, so RemoveCalculation can still
    // compare the address of m_results with the last results.
    if (m_registered) m_calcManager->RemoveCalculation(this);
}

bool TBaseCalculation::CheckStructure(const TSignals &, const TNamedValueList &Options, QString &Message) const
{
    for (int i = 0; i < m_options->Count(); ++i) {
        const QString &name = m_options->GetItem(i)->Name();
        // The message is written before the test, so on failure it already names the missing
        // option. After a successful check it can still hold a name and means nothing.
        Message = QStringLiteral("Structure: ") + name;
        if (Options.Count() == 0 || !Options.FindValue(name)) return false;
    }
    TBoolArray valid;
    TStringArray messages;
    if (!Options.CheckOptions(valid, messages)) {
        JoinStrings(QStringLiteral(" # "), messages, int(messages.size()) - 1, Message);
        return false;
    }
    return true;
}

void TBaseCalculation::Execute(const TNamedValueList &Options)
{
    TSignals &signalList = m_calcManager->Signals();
    QString message;
    if (!CheckStructure(signalList, Options, message)) throw EBaseCalculation(TErrorID::erInvalidParameter, message);
    // Old results go once the options have passed, so a refused call leaves the previous results
    // in place.
    m_results->Clear();
    if (!signalList.IsValid(-1)) throw EBaseCalculation(TErrorID::erInvalidOperation);
    TMultipleDblVectors newData;
    bool replaced = false;
    Calculate(signalList, Options, newData, replaced);
    // No new curves means that the calculation left the signals as they are.
    if (newData.empty()) return;
    // The number of curves is compared first, which keeps GetSignal within the list in the loop.
    // Five signals of 100 samples reduced to one curve of 100 differ in number, so the whole set
    // is replaced.
    bool sameShape = newData.size() == signalList.Count();
    for (size_t i = 0; sameShape && i < newData.size(); ++i)
        sameShape = newData[i].size() == signalList.GetSignal(int(i))->Data().size();
    if (sameShape) {
        for (size_t i = 0; i < newData.size(); ++i) {
            TBaseSignal *signal = signalList.GetSignal(int(i));
            // With an unchanged shape each signal object stays and keeps its own sample distance.
            signal->SetData(newData[i], signal->SampleDistance());
        }
        if (replaced) m_calcManager->ClearSpectra();
    } else {
        // Curves of a new shape have no matching signals, so all of them take the first signal's
        // distance, or 0 when there was no signal.
        const double distance = signalList.Count() ? signalList.GetSignal(0)->SampleDistance() : 0;
        m_calcManager->SetSignals(newData, distance);
    }
}

void TCalculationManager::InitInstance()
{
    m_signals = std::make_unique<TSignals>(this);
    m_names.clear();
}

void TCalculationManager::DoneInstance()
{
    // The manager owns the registered calculations, so they must come from new. Each destructor
    // calls RemoveCalculation, which shortens the list and lets the loop end; the signals are
    // freed after them.
    while (!m_calculations.empty())
        delete m_calculations.back(); // each leaves the list itself
    m_names.clear();
    if (m_signals) m_signals->Clear();
    m_signals.reset();
}

bool TCalculationManager::InsertCalculation(TBaseCalculation *Calc)
{
    // Set even when the name turns out to be a duplicate. It tells FindCalculation that a search
    // is allowed, and removing calculations does not reset it.
    m_hasList = true;
    for (const TBaseCalculation *c : m_calculations)
        if (c->Name().compare(Calc->Name(), Qt::CaseInsensitive) == 0) return false;
    try {
        m_calculations.push_back(Calc);
    } catch (const std::bad_alloc &) {
        throw ESpecialCalculation(QStringLiteral("InsertCalculation"));
    }
    UpdateNames();
    return true;
}

void TCalculationManager::RemoveCalculation(TBaseCalculation *Calc)
{
    std::erase(m_calculations, Calc);
    // The results die with the calculation, so the pointer LastResults hands out must be dropped
    // now or it would dangle.
    if (m_lastResults == &Calc->Results()) m_lastResults = nullptr;
    UpdateNames();
}

TBaseCalculation *TCalculationManager::GetCalculation(int Index) const
{
    if (Index < 0 || Index >= int(m_calculations.size())) throw EListError(Index);
    return m_calculations[size_t(Index)];
}

TBaseCalculation *TCalculationManager::FindCalculation(const QString &Name) const
{
    if (Name.isEmpty()) throw EBaseCalculation(TErrorID::erInvalidParameter);
    if (!m_hasList) throw EListError(0);
    for (TBaseCalculation *c : m_calculations)
        if (c->Name().compare(Name, Qt::CaseInsensitive) == 0) return c;
    return nullptr;
}

void TCalculationManager::UpdateNames()
{
    m_names.clear();
    for (const TBaseCalculation *c : m_calculations)
        m_names << c->Name();
}

void TCalculationManager::SetSignals(const TMultipleDblVectors &Vectors, double SampleDistance)
{
    m_signals->ReplaceSignals(Vectors, SampleDistance);
}

void TCalculationManager::GetSignalsData(TSignalDataKind Kind, TMultipleDblVectors &Vectors) const
{
    m_signals->GetAllData(Kind, Vectors);
}

void TCalculationManager::ClearSpectra()
{
    for (int i = 0; i < m_signals->Count(); ++i)
        m_signals->GetSignal(i)->ClearData(false);
}

void TCalculationManager::ExecuteCalculation(const QString &Name, const TNamedValueList &Options)
{
    // Testing the flag first keeps FindCalculation from raising EListError when nothing was ever
    // registered; an unknown or disabled calculation is skipped silently.
    TBaseCalculation *calc = m_hasList ? FindCalculation(Name) : nullptr;
    if (!calc || !calc->Enabled()) return;
    calc->Execute(Options);
    // Reached when Execute returned normally; after an exception the pointer stays with the
    // calculation that succeeded before.
    m_lastResults = &calc->Results();
}
