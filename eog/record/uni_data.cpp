/*
 * Moves an examination between its row in the check table and memory. ReadCheck and WriteCheck
 * wrap the field Data in a memory buffer and hand it to the virtual LoadDataStream and
 * SaveDataStream, where a descendant does the conversion; the inherited row operation runs after
 * that has succeeded. An exception while converting or accessing the row ends as an error text
 * with the stage and step reached, and a false result. The channel functions share one clamped
 * count.
 */
#include "eog/record/uni_data.h"

#include "common/config/general_data.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "platform/db/dataset.h"
#include "platform/delphi/exceptions.h"

#include <QBuffer>
#include <QRegularExpression>

#include <algorithm>

namespace {

QString MessageOf(const std::exception &E)
{
    // The pointer form of dynamic_cast gives null for other exception types, whose bytes are then
    // read as UTF-8.
    if (const auto *e = dynamic_cast<const Exception *>(&E)) return e->Message();
    return QString::fromUtf8(E.what());
}

int StepIndexOf(const TDataSet &Checks)
{
    const TField *field = Checks.FindField(QStringLiteral("CheckIdx"));
    return field ? field->AsInteger() : 1;
}

} // namespace

TUniData::TUniData(QObject *AOwner) : TSIROdata(AOwner)
{
    DataVersion = QString::fromLatin1(kDataVersion);
    Stored = false;
}

TUniData::~TUniData() = default;

void TUniData::Clear()
{
    // A virtual call, so a descendant's own ClearExamData runs from here.
    ClearExamData();
}

void TUniData::ClearExamData()
{
    TSIROdata::ClearExamData();
    Empty = true;
    Stored = false;
}

bool TUniData::ReadCheck(TDataSet &Checks)
{
    // Declared outside the try block so that the handler can report how far the load got.
    int step = 1;
    QString stage;
    try {
        step = StepIndexOf(Checks);
        if (step < 1) {
            LastError = QStringLiteral("Read Check: Invalid Step Index");
            WriteDebugLine(kLogDatabase, LastError);
            return false;
        }
        stage = QStringLiteral("Create data blob");
        QBuffer blob;
        blob.setData(Checks.FieldByName(QStringLiteral("Data"))->AsBlob());
        blob.open(QIODevice::ReadOnly);
        stage = QStringLiteral("Loading data object");
        blob.seek(0);
        // A false result returns without the clearing and the error text that an exception brings.
        if (!LoadDataStream(blob, step)) return false;
    } catch (const std::exception &e) {
        const QString text = QStringLiteral("Load Check: ") + MessageOf(e) + QStringLiteral(", Pos: ") + stage +
                             QStringLiteral(" Step: ") + QString::number(step);
        // An exception may leave the data half loaded, so the record is emptied.
        Clear();
        SetLastError(nullptr, text);
        return false;
    }
    // Load time, not empty, stored.
    return TSIROdata::ReadCheck(Checks);
}

bool TUniData::WriteCheck(TDataSet &Checks)
{
    int step = 1;
    QString stage;
    try {
        step = StepIndexOf(Checks);
        Checks.Edit();
        stage = QStringLiteral("Create data blob");
        QBuffer blob;
        blob.open(QIODevice::ReadWrite);
        stage = QStringLiteral("Writing Data");
        blob.seek(0);
        blob.buffer().clear();
        // When the descendant declines, the edit is cancelled and the row keeps its old content.
        if (!SaveDataStream(blob, step)) {
            Checks.Cancel();
            return false;
        }
        Checks.FieldByName(QStringLiteral("Data"))->SetAsBlob(blob.data());
        Checks.FieldByName(QStringLiteral("Version"))->SetAsString(QString::fromLatin1(kDataVersion));
        Checks.FieldByName(QStringLiteral("ExtractInfo"))->SetAsString(ExtractInfo);
        stage = QStringLiteral("Posting");
        Checks.Post();
    } catch (const std::exception &e) {
        // The exception may come before Edit has taken effect, so the state is asked: the table is
        // passed on only while a row is being edited or inserted.
        const bool editing = Checks.State() == TDataSetState::dsEdit || Checks.State() == TDataSetState::dsInsert;
        SetLastError(editing ? &Checks : nullptr, QStringLiteral("Store Check: ") + MessageOf(e) +
                                                      QStringLiteral(", Pos: ") + stage + QStringLiteral(" Step: ") +
                                                      QString::number(step));
        return false;
    }
    (void)TSIROdata::WriteCheck(Checks);
    // Reached only after the row was posted; the earlier returns leave the flag as it was.
    Modified = false;
    return true;
}

bool TUniData::ShowCheckInfo(TDataSet &, TDataSet &Checks, QStringList &MemoLines)
{
    try {
        // A closed table would pass for one without the field.
        if (!Checks.Active()) throw Exception(QStringLiteral("the check table is not open"));
        const TField *field = Checks.FindField(QStringLiteral("ExtractInfo"));
        const QString text = field ? field->AsString() : TranslateText(QStringLiteral("not available"));
        // The pair stands first in the pattern so that CR LF counts as one break; otherwise two
        // lines would gain an empty one between them.
        MemoLines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        // A final line break leaves an empty last entry, which is dropped. An empty text keeps its
        // single empty line.
        if (MemoLines.size() > 1 && MemoLines.last().isEmpty()) MemoLines.removeLast();
        return true;
    } catch (const std::exception &e) {
        SetLastError(nullptr, QStringLiteral("Extract check infos: ") + MessageOf(e));
        MemoLines = {QStringLiteral("Extracting check infos: Could not read from database")};
        return false;
    }
}

bool TUniData::HasCheckInfo(TDataSet &, TDataSet &, QStringList &)
{
    return true;
}

bool TUniData::LoadDataStream(QIODevice &, int)
{
    return true;
}

bool TUniData::SaveDataStream(QIODevice &, int)
{
    return true;
}

int TUniData::ChannelCount()
{
    // A configured 0 becomes 1 and 12 becomes 8, which keeps Channel(n) inside the array in the
    // loops.
    return std::clamp(GeneralData().ChannelCount, 1, kChannels);
}

void TUniData::RebuildChannelList()
{
    // The entries are copies, so a later change of a name or enabled state shows only after
    // another call.
    ChannelList.clear();
    for (int n = 1; n <= ChannelCount(); ++n)
        if (Channel(n).Active) ChannelList.append({Channel(n).Name, n});
}

int32_t TUniData::GetChannelMask() const
{
    // Channels 1 and 3 enabled give 1 + 4 = 5. Channels above the configured count add no bit,
    // even when marked active.
    int32_t mask = 0;
    for (int n = 1; n <= ChannelCount(); ++n)
        if (Channel(n).Active) mask |= int32_t(1) << (n - 1);
    return mask;
}
