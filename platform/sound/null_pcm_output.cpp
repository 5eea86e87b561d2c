/*
 * Write runs the call-back on the caller's own thread before it returns.
 */
#include "platform/sound/null_pcm_output.h"

QString TNullPcmOutput::DeviceName() const
{
    return QStringLiteral("null device");
}

int TNullPcmOutput::Write(TPcmBlock &Block)
{
    if (m_done) m_done(&Block);
    return kPcmNoError;
}
