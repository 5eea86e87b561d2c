#pragma once

#include "platform/sound/pcm_output.h"

// The output without a sound card: every block written is handed back at once, so the callers
// run as they would with sound.
class TNullPcmOutput : public TPcmOutput
{
public:
    explicit TNullPcmOutput(TPcmDone Done) : m_done(std::move(Done)) {}

    QString DeviceName() const override;
    int Prepare(TPcmBlock &) override { return kPcmNoError; }
    int Unprepare(TPcmBlock &) override { return kPcmNoError; }
    int Write(TPcmBlock &Block) override;
    int Reset() override { return kPcmNoError; }

private:
    TPcmDone m_done;
};
