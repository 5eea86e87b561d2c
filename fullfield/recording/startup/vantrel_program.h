#pragma once

#include "common/startup/program_identity.h"

#include <QString>
#include <QStringList>

#include <memory>

class TfmAmplGui;
class TfmMain;
class TfmPort;
class TfmValDef;
class TMultiLang;
struct TDatabaseForms;

// The forms of the full-field program in the order its main block creates them: start-up
// window, then (once the start-up window is ready) the database forms, the amplifier control
// form and the main window. They are freed in reverse order, the start-up window last. The
// value-definition dialog, which nothing shows at start, is made when first asked for. The
// program and the tests run the same object.
class TVantrelProgram : public TProgramForms
{
public:
    // The start-up window gets this long to paint before the program goes on without it.
    static constexpr int kReadyTimeoutMs = 10000;

    // Arguments: the command line after the program name.
    explicit TVantrelProgram(const QStringList &Arguments);
    ~TVantrelProgram();
    TVantrelProgram(const TVantrelProgram &) = delete;
    TVantrelProgram &operator=(const TVantrelProgram &) = delete;

    // The start-up asked to end the program; no main window exists then.
    [[nodiscard]] bool Terminated() const override;
    TfmMain *Main() const { return m_main.get(); }
    TfmPort *Port() const { return m_port.get(); }
    TDatabaseForms *Database() const { return m_database.get(); }
    TfmAmplGui *AmplGui() const { return m_amplGui.get(); }
    TfmValDef &ValDef();

private:
    struct TUserScope;
    QString m_savedTitle;
    std::unique_ptr<TMultiLang> m_translator;
    std::unique_ptr<TfmMain> m_main;
    std::unique_ptr<TfmValDef> m_valDef;
    std::unique_ptr<TUserScope> m_user;
    std::unique_ptr<TDatabaseForms> m_database;
    std::unique_ptr<TfmAmplGui> m_amplGui;
    std::unique_ptr<TfmPort> m_port;
};
