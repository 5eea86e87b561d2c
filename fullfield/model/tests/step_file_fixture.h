#pragma once

#include "fullfield/model/testkit/model_fixture.h"

#include "common/ini/ext_inifile.h"
#include "common/stimdevs/stim_patterns.h"

#include <QVariant>

#include <functional>
#include <vector>

// The model's configuration with a stimulator list that holds every device kind a step file
// treats apart, the Nidlux unit last, and the monitor at 100 Hz so that pattern rates and
// pretriggers stay as written.
class StepFileFixture : public ModelFixture
{
public:
    // One key of a step file; a null text deletes the key.
    struct TKeyText
    {
        const char *Section;
        const char *Key;
        const char *Text;
    };

    enum TStepDevice {
        kMonitorDev,
        kG380Dev,
        kExternDev,
        kHandPatternDev,
        kAEPDev,
        kSEP5Dev,
        kSEP100Dev,
        kLedDev,
        kNidluxDev
    };

protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        const auto add = [this](const char *Name, uint8_t Code, int DevId) {
            m_stepDevices.AddDev(0, QLatin1String(Name), Code, DevId, 1, 1, true, 0, 0, 2);
        };
        add("Monitor", 1, 0x01);
        add("Ganzfeld G380", 26, 0x14);
        add("Extern", 42, 0xF0);
        add("Pattern Hand Held", 46, 0x21);
        add("AEP_A", 51, 0xA1);
        add("ZQ SEP 5mA", 60, 0xB0);
        add("ZQ SEP 100mA", 61, 0xB1);
        add("LED-Flash 4W", 102, 0x23);
        add("USB Nidlux", 27, 0x15);
        GeneralData().StimDevs = &m_stepDevices;
        Record().SetFrameFrequency(100);
    }

    static QString SamplePath() { return QStringLiteral(OSTREL_TEST_DATA_DIR "/sample_step.rpt"); }

    // The sample step file with Keys applied, in memory.
    static std::unique_ptr<TExtMemInifile> Sample(const std::vector<TKeyText> &Keys = {})
    {
        auto ini = std::make_unique<TExtMemInifile>(SamplePath());
        for (const TKeyText &k : Keys) {
            if (k.Text)
                ini->WriteString(QLatin1String(k.Section), QLatin1String(k.Key), QString::fromUtf8(k.Text));
            else
                ini->DeleteKey(QLatin1String(k.Section), QLatin1String(k.Key));
        }
        return ini;
    }

    // A new step of the record read from the sample with Keys applied.
    TTestSet &ReadSample(const std::vector<TKeyText> &Keys = {})
    {
        TTestSet &step = *Record().AddStep(QString());
        const auto ini = Sample(Keys);
        EXPECT_TRUE(step.ReadFromIni(*ini));
        return step;
    }

    QString StepPath(const char *Name) const { return BaseFile(QLatin1String(Name)); }

private:
    TStimDevs m_stepDevices;
};
