/*
 * Turns a JSON levels file into the A/D samples the simulated USB logger sends. Load fills the
 * tables and timing values, Level picks the level of one start, and Sample shapes an acquisition
 * from the levels of two neighbouring starts. Play installs Sample as the logger's sample source.
 * The callback refers to this object and the logger, so both must stay alive while it can be
 * called.
 */
#include "devices/testkit/eog_levels.h"

#include "devices/testkit/sim_usb_logger.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
bool ReadPairs(const QJsonValue &Value, std::vector<TEOGLevels::TPair> &Pairs)
{
    if (!Value.isArray()) return false;
    Pairs.clear();
    for (const QJsonValue &pair : Value.toArray()) {
        const QJsonArray values = pair.toArray();
        if (values.size() != 2 || !values[0].isDouble() || !values[1].isDouble()) return false;
        Pairs.push_back({values[0].toInt(), values[1].toInt()});
    }
    return true;
}
} // namespace

bool TEOGLevels::Load(const QString &Path, QString *Error)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly)) {
        *Error = Path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parse);
    const QJsonObject o = document.object();
    if (!document.isObject() || !ReadPairs(o[QLatin1String("Starts")], Starts) ||
        !ReadPairs(o[QLatin1String("Blocks")], Blocks) || !ReadPairs(o[QLatin1String("FOTicks")], FOTicks)) {
        *Error = Path + QStringLiteral(": no levels file ") + parse.errorString();
        return false;
    }
    SamplesPerTick = o[QLatin1String("SamplesPerTick")].toInt(50);
    Overshoot = o[QLatin1String("Overshoot")].toInt(10);
    OvershootSamples = o[QLatin1String("OvershootSamples")].toInt(3);
    return true;
}

int TEOGLevels::Level(int K, int Channel) const
{
    if (K < 1 || Starts.empty() || Channel < 1 || Channel > 2) return 0;
    // With four starts, K = 5 gives (5 - 1) % 4 = 0, the first pair again.
    return Starts[size_t(K - 1) % Starts.size()][size_t(Channel - 1)];
}

uint16_t TEOGLevels::Sample(int K, int I, int Channel, int SamplesPerBlock) const
{
    const int unanalysed = SamplesPerBlock - SamplesPerTick;
    const int level = Level(K, Channel);
    int counts = I < unanalysed ? Level(K - 1, Channel) : level;
    // With 250 samples a block and the default timing, samples 0 to 199 hold the previous level
    // and 200 to 202 overshoot. A level of 80 gives 90 there, sent as 1958, then 80 from sample
    // 203 on. A level of 0 overshoots downwards.
    if (I >= unanalysed && I < unanalysed + OvershootSamples) counts = level + (level > 0 ? Overshoot : -Overshoot);
    return uint16_t(2048 - counts);
}

void TEOGLevels::Play(TSimUSBLogger &Logger, uint32_t FirstBlock) const
{
    Logger.BlocksPerStart = 1;
    Logger.Sample = [this, &Logger, FirstBlock](uint32_t Block, int I, int Channel) {
        return Sample(int(Block) - int(FirstBlock) + 1, I, Channel, Logger.SamplesPerBlock());
    };
}
