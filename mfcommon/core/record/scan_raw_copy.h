#pragma once

// What a scan record takes over from a finished recording alike in both programs: fixation,
// stimulus block, artifact level and the electrodes. TRaw is either program's raw data.

namespace ScanRecording {

template <class TRaw> void CopyStimulusSettings(TRaw &To, const TRaw &From)
{
    To.Fixation = From.Fixation;
    To.StimBlock = From.StimBlock;
    To.ArtifactLvl = From.ArtifactLvl;
    To.Electrode = From.Electrode;
    To.ElecDataStored = From.ElecDataStored;
    if (From.ElecDataStored)
        To.ElecConfig.Assign(From.ElecConfig);
    else
        To.ElecConfig.Clear();
}

} // namespace ScanRecording
