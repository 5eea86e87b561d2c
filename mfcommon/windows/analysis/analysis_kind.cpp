// The analysis kind, the marker search ranges and the description of the kind.

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "mfcommon/core/record/analysis_kinds.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/windows/analysis/analysis_form.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>

namespace mfwindows {

namespace {

// The order is start and end of A, B and C, then Delta. LoadSearchRanges passes Values[0] to
// Values[6] on in this same order, so both have to change together.
TSearchRangeValues ToValues(const TScanSearchRanges &R)
{
    return {{R.StartA, R.EndA, R.StartB, R.EndB, R.StartC, R.EndC, R.Delta}};
}

// The harmonic a DFT kind describes: 1 for the base wave, 2 and 3 for the harmonics.
int HarmonicOfKind(int Kind)
{
    // Kinds 13 to 15 give 3 and 10 to 12 give 2. Every other kind gives 1, whether it is a DFT
    // kind or not.
    return Kind >= 13 && Kind <= 15 ? 3 : Kind >= 10 && Kind <= 12 ? 2 : 1;
}

} // namespace

// Looks the kind up by its name in the box and then sets it on the record and on the reference
// records, so that all are evaluated alike. Without Refresh the caller has to update the display.
void TfmAnalysis::SetAnalyse(int Kind, bool Refresh)
{
    const int index = cbAnalyse->findText(AnalysisKindName(Kind));
    if (index >= 0) {
        cbAnalyse->setCurrentIndex(index);
        lbSubType->hide();
        cbSubType->hide();
        FData->SetAnalyseKind(uint8_t(Kind));
        // The reference may be the record itself, which already has the kind.
        if (FRefData && FRefData != FData.get()) FRefData->SetAnalyseKind(uint8_t(Kind));
        if (FShownRefKept) FShownRefKept->SetAnalyseKind(uint8_t(Kind));
        if (Refresh) {
            SetDataChannel(FData->CurrentChannel);
            RefreshResults();
        }
        return;
    }
    // A kind the record does not offer falls back to the first offered one.
    if (cbAnalyse->currentIndex() < 0 && cbAnalyse->count() > 0) {
        // The nested call finds its name, because it is the text of the first entry, and so goes
        // no deeper. If an entry is already selected, an unknown kind changes nothing.
        for (int k = 0; k < 20; ++k)
            if (AnalysisKindName(k) == cbAnalyse->itemText(0)) {
                SetAnalyse(k, Refresh);
                return;
            }
    }
}

// Translates the box's text back into a kind number. A null sender sets the kind without a
// refresh, as CWaveAnalysis1Click needs it.
void TfmAnalysis::AnalysisChange(QObject *Sender)
{
    if (cbAnalyse->currentIndex() < 0 && cbAnalyse->count() > 0) cbAnalyse->setCurrentIndex(0);
    const QString text = cbAnalyse->currentText();
    for (int k = 0; k < 20; ++k)
        if (AnalysisKindName(k) == text) {
            SetAnalyse(k, Sender != nullptr);
            return;
        }
}

void TfmAnalysis::AnalyseInfo()
{
    const int kind = FData->GetAnalyseKind();
    // A base frequency of 8 gives 16 for kind 11, the second harmonic.
    const double f = FData->BaseFrequency() * HarmonicOfKind(kind);
    lbAnalyse->setText(TranslateText(AnalyseDescription(kind, ToValues(FData->GetSearchRanges()), f)));
}

void TfmAnalysis::LoadSearchRanges()
{
    const uint32_t code = FData->RawData().GetModeCode();
    if (code & kModeVep)
        CWaveAnalysis1->setChecked(true);
    else
        CWaveAnalysis1->setChecked(
            GeneralData().ProgIni->ReadOrAddBool(QStringLiteral("Controls"), QStringLiteral("ERG_N2"), false));
    // Run by hand with a null sender, so that the entries of the kind box follow the check mark
    // without a refresh.
    CWaveAnalysis1Click(nullptr);
    const TSearchRangeValues r = ReadSearchRanges(*GeneralData().ProgIni, code);
    FData->SetSearchRanges(r.Values[0], r.Values[1], r.Values[2], r.Values[3], r.Values[4], r.Values[5], r.Values[6]);
}

// Writes under the mode code that LoadSearchRanges reads with, so each mode keeps its own ranges.
void TfmAnalysis::SaveSearchRanges()
{
    WriteSearchRanges(*GeneralData().ProgIni, FData->RawData().GetModeCode(), ToValues(FData->GetSearchRanges()));
}

} // namespace mfwindows
