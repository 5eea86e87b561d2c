#include "apps/program_main.h"
#include "common/translate/translate.h"
#include "mfcommon/core/modes/mf_op_modes.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/display/calc/calc_library.h"
#include "mfcommon/windows/acquisition/measure_form.h"
#include "mfcommon/windows/acquisition/record_measure_host.h"

#include <QMenu>
#include <QMenuBar>

#include <memory>

namespace {
// The acquisition window over the program's record; the start window's menu shows it until
// the analysis window takes that over.
class TMosquelForms : public TWorkingForms
{
public:
    TMosquelForms(const TWorkingFormsContext &Context, TScanData &Record)
        : m_host(Record), m_measure(std::make_unique<mfwindows::TfmMeasure>(&m_host))
    {
        QMenu *menu = Context.MenuBar.addMenu(TranslateText(QStringLiteral("Recording")));
        menu->setObjectName(QStringLiteral("miRecording"));
        QAction *measure = menu->addAction(TranslateText(QStringLiteral("Measure...")), &Context.StartWindow,
                                           [this] { (void)m_measure->exec(); });
        measure->setObjectName(QStringLiteral("miMeasure"));
    }

private:
    mfwindows::TRecordMeasureHost m_host;
    std::unique_ptr<mfwindows::TfmMeasure> m_measure;
};
} // namespace

int main(int argc, char **argv)
{
    // The calculation manager and the Fourier analysis live from start to end.
    const TCalculationLibraryScope calculations;
    TScopedModeGen modeGen;
    TProgramIdentity identity{QStringLiteral("Mosquel"),
                              QStringLiteral("VARUvoro"),
                              QStringLiteral("varuvoro"),
                              QStringLiteral("SCAN"),
                              0xE18000C,
                              TAmplFormPlace::None,
                              [] { ReadMfOpModes(0); }};
    identity.MakeRecord = [](TDM1 &) -> std::unique_ptr<TSIROdata> { return std::make_unique<TScanData>(); };
    identity.MakeWorkingForms = [](const TWorkingFormsContext &Context,
                                   TSIROdata &Record) -> std::unique_ptr<TWorkingForms> {
        return std::make_unique<TMosquelForms>(Context, static_cast<TScanData &>(Record));
    };
    return RunProgram(argc, argv, identity);
}
