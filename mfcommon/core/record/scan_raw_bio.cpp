/*
 * Fills the working bio signal of the valid takes from the raw one, either through a named filter
 * batch or as a plain copy. The raw signal is only read, so filtering can be repeated with another
 * batch or undone by RestoreRawBio. Segment responses and the average are not touched here.
 */
#include "mfcommon/core/record/scan_raw_data.h"

#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "mfcommon/core/record/busy_hook.h"
#include "mfcommon/display/filters/filter_batch.h"

#include <algorithm>

void TScanRawData::CopyRawToWorkBio()
{
    for (const std::unique_ptr<TScanTake> &take : m_takes) {
        if (!take->Valid) continue;
        for (int c = 0; c < kScanChannels; ++c)
            if (m_channels[size_t(c)].Selected) take->WorkBio[size_t(c)] = take->RawBio[size_t(c)];
    }
}

void TScanRawData::GenerateFilteredBio(const QString &BatchName)
{
    TFilters filters;
    filters.Load();
    TFilterBatch batch;
    if (!filters.Ini() || !batch.LoadFromIni(*filters.Ini(), BatchName)) {
        CopyRawToWorkBio();
        return;
    }
    std::vector<TScanTake *> valid;
    for (const std::unique_ptr<TScanTake> &take : m_takes)
        if (take->Valid) valid.push_back(take.get());
    WriteDebugLine(kLogWorkflow,
                   QStringLiteral("Generate Filtered Bio: %1, Sets: %2").arg(BatchName).arg(valid.size()));
    // The sample period is a divisor below, and the negated comparison also stops NaN. The working
    // bio then stays as it was.
    if (valid.empty() || m_bioLength <= 0 || !(m_samplePeriod > 0)) return;

    const TBusyScope busy(true);
    std::vector<float> common(size_t(m_bioLength), 0.0f);
    const bool commonResult = batch.ResultType() != kResultNone;
    for (int c = 0; c < kScanChannels; ++c) {
        if (!m_channels[size_t(c)].Selected) continue;
        std::vector<const float *> sources;
        std::vector<float *> targets;
        for (TScanTake *take : valid) {
            std::vector<float> &raw = take->RawBio[size_t(c)];
            std::vector<float> &work = take->WorkBio[size_t(c)];
            // A buffer of another length would be overrun by the batch. Null pointers take its
            // place instead of skipping the take, so that both lists keep one entry per valid take
            // in the same order.
            const bool sized = int(raw.size()) == m_bioLength && int(work.size()) == m_bioLength;
            sources.push_back(sized ? raw.data() : nullptr);
            targets.push_back(sized ? work.data() : nullptr);
        }
        batch.Execute(sources.data(), targets.data(), common.data(), int(valid.size()), m_bioLength,
                      m_mode.SamplesPerFrame, m_mode.SamplesPerStep, 1.0f / m_samplePeriod);
        if (!commonResult) continue;
        // With a common result the takes no longer differ: the one shared curve replaces the
        // working bio of each usable take in this channel.
        for (float *target : targets)
            if (target) std::copy(common.begin(), common.end(), target);
    }
}

void TScanRawData::RestoreRawBio()
{
    if (m_takes.empty()) return;
    CopyRawToWorkBio();
    WriteDebugLine(kLogWorkflow, QStringLiteral("Restore Raw Bio, Cycles=%1").arg(CountValidTakes()));
}
