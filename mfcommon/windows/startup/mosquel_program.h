#pragma once

#include "common/startup/program_identity.h"

#include <QString>
#include <QStringList>

#include <memory>

class TCalculationLibraryScope;
class TMultiLang;
class TScopedModeGen;
struct TDatabaseForms;

namespace mfwindows {

class TfmAnalysis;
class TfmMain;
class TfmMeasure;

// The forms of the multifocal program in the order its main block creates them: the
// calculation library and the mode generator, the start-up window, then (once the start-up
// window is ready) the database forms, the analysis window and the acquisition window with the
// analysis window as its host. They are freed in reverse order, the start-up window last. A
// start-up that asked to end still gets its forms; only the message loop is left out. The
// program and the tests run the same object.
class TMosquelProgram : public TProgramForms
{
public:
    // The start-up window gets this long to paint before the program goes on without it.
    static constexpr int kReadyTimeoutMs = 10000;

    // Arguments: the command line after the program name.
    explicit TMosquelProgram(const QStringList &Arguments);
    ~TMosquelProgram();
    TMosquelProgram(const TMosquelProgram &) = delete;
    TMosquelProgram &operator=(const TMosquelProgram &) = delete;

    // The start-up asked to end the program.
    [[nodiscard]] bool Terminated() const override;
    TfmMain *Main() const { return m_main.get(); }
    TDatabaseForms *Database() const { return m_database.get(); }
    TfmAnalysis *Analysis() const { return m_analysis.get(); }
    TfmMeasure *Measure() const { return m_measure.get(); }

private:
    struct TUserScope;
    QString m_savedTitle;
    std::unique_ptr<TCalculationLibraryScope> m_calculations;
    std::unique_ptr<TScopedModeGen> m_modeGen;
    std::unique_ptr<TMultiLang> m_translator;
    std::unique_ptr<TfmMain> m_main;
    std::unique_ptr<TUserScope> m_user;
    std::unique_ptr<TDatabaseForms> m_database;
    std::unique_ptr<TfmAnalysis> m_analysis;
    std::unique_ptr<TfmMeasure> m_measure;
};

} // namespace mfwindows
