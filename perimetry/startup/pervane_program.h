#pragma once

#include "common/startup/program_identity.h"

#include <QString>
#include <QStringList>

#include <memory>

class TCalculationLibraryScope;
class TMultiLang;
class TScopedModeGen;
struct TDatabaseForms;

namespace perimetry {

class TfmAnalysis;
class TfmCombInfo;
class TfmMain;
class TfmMeasure;

// The forms of the perimetry program in the order its main block creates them: the
// calculation library and the mode generator, the start-up window, then (once the start-up
// window has been created and painted) the database forms, the acquisition window, the
// combination-info window and the analysis window. They are freed in reverse order, the
// start-up window last. A start-up that asked to end still gets its forms; only the message
// loop is left out. The program and the tests run the same object.
class TPervaneProgram : public TProgramForms
{
public:
    // The start-up window gets this long to paint before the program goes on without it.
    static constexpr int kReadyTimeoutMs = 10000;

    // Arguments: the command line after the program name.
    explicit TPervaneProgram(const QStringList &Arguments);
    ~TPervaneProgram();
    TPervaneProgram(const TPervaneProgram &) = delete;
    TPervaneProgram &operator=(const TPervaneProgram &) = delete;

    // The start-up asked to end the program.
    [[nodiscard]] bool Terminated() const override;
    // The start-up window had painted when the database module was made.
    bool PaintedBeforeDatabase() const { return m_paintedBeforeDatabase; }
    TfmMain *Main() const { return m_main.get(); }
    TDatabaseForms *Database() const { return m_database.get(); }
    TfmMeasure *Measure() const { return m_measure.get(); }
    TfmCombInfo *CombInfo() const { return m_combInfo.get(); }
    TfmAnalysis *Analysis() const { return m_analysis.get(); }

private:
    struct TUserScope;
    QString m_savedTitle;
    bool m_paintedBeforeDatabase = false;
    std::unique_ptr<TCalculationLibraryScope> m_calculations;
    std::unique_ptr<TScopedModeGen> m_modeGen;
    std::unique_ptr<TMultiLang> m_translator;
    std::unique_ptr<TfmMain> m_main;
    std::unique_ptr<TUserScope> m_user;
    std::unique_ptr<TDatabaseForms> m_database;
    std::unique_ptr<TfmMeasure> m_measure;
    std::unique_ptr<TfmCombInfo> m_combInfo;
    std::unique_ptr<TfmAnalysis> m_analysis;
};

} // namespace perimetry
