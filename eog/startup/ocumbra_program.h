#pragma once

#include "common/startup/program_identity.h"

#include <QString>

#include <memory>

class TfmAmplGui;
class TfmEOG;
class TMultiLang;
struct TDatabaseForms;

namespace eog {
class TfmAbout;
}

// The forms of the EOG program in the order its main block creates them: the start-up window,
// then (once it is ready) the amplifier control form, the database forms and the main window.
// They are freed in reverse order, the start-up window last. The program and the tests run the
// same object.
class TOcumbraProgram : public TProgramForms
{
public:
    // The start-up window gets this long to paint before the program goes on without it.
    static constexpr int kReadyTimeoutMs = 10000;

    TOcumbraProgram();
    ~TOcumbraProgram();
    TOcumbraProgram(const TOcumbraProgram &) = delete;
    TOcumbraProgram &operator=(const TOcumbraProgram &) = delete;

    // The start-up asked to end the program; no main window exists then.
    [[nodiscard]] bool Terminated() const override;
    eog::TfmAbout *About() const { return m_about.get(); }
    TfmAmplGui *AmplGui() const { return m_amplGui.get(); }
    TDatabaseForms *Database() const { return m_database.get(); }
    TfmEOG *Main() const { return m_main.get(); }

private:
    struct TUserScope;
    QString m_savedTitle;
    std::unique_ptr<TMultiLang> m_translator;
    std::unique_ptr<eog::TfmAbout> m_about;
    std::unique_ptr<TUserScope> m_user;
    std::unique_ptr<TfmAmplGui> m_amplGui;
    std::unique_ptr<TDatabaseForms> m_database;
    std::unique_ptr<TfmEOG> m_main;
};
