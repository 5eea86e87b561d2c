#pragma once

#include "mfcommon/core/record/scan_stim_block.h"
#include "platform/delphi/datetime.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>

class QIODevice;
class TModeGen;
class TScanRawData;
class TSIROdata;

namespace mfwindows {

// The recorded bio signals of a recording on disk, to analyse them again later: one raw bio
// file (".srb") for all valid takes, or, with Controls/OldBio, one MAT level 4 file (".bio")
// per take. Little-endian throughout, packed by hand.

constexpr int kRawBioHeaderSize = 364;
constexpr int kRawBioMaxTakes = 255;
constexpr int kRawBioMaxShifts = 241;
constexpr int kBioHeaderSize = 20;
constexpr int kBioNameLength = 44;
constexpr int kBioMaxNameLength = 64;

// The header of a raw bio file.
struct TRawBioHeader
{
    uint8_t Takes = 0;
    uint8_t WorkingFlag = 1; // the working signals follow the raw ones
    uint32_t ChannelMask = 0;
    int32_t ChannelCount = 0;
    int32_t BioLength = 0;
    TScanStimBlock StimBlock;
    int32_t FrameRate100 = 0; // frame rate x 100
    QString ModeName;         // at most 16 characters
    uint32_t ModeCode = 0;
    int32_t SamplesPerFrame = 0;
    int32_t CTimeMs = 0;
    int32_t SegmentCount = 0;
    std::array<uint8_t, kRawBioMaxShifts> TimeShifts{};
};

// The header of a recording with Takes valid takes; false on a short write.
bool WriteRawBioHeader(QIODevice &Device, const TRawBioHeader &Header);
// Why a header was refused.
enum class TRawBioRefusal { None, TooShort, NoMagic };
// Reads the 364 bytes and checks them against the file's size (the device's): the header size,
// the segment count, the channel mask and count, and the exact size of the signal blocks.
TRawBioRefusal ReadRawBioHeader(QIODevice &Device, TRawBioHeader &Header);
// The header that describes Raw with Takes valid takes.
TRawBioHeader RawBioHeaderOf(const TScanRawData &Raw, int Takes);

// The 48 stimulus bytes as they stand; false on a short write or read.
bool WriteStimBlock(QIODevice &Device, const TScanStimBlock &Block);
bool ReadStimBlock(QIODevice &Device, TScanStimBlock &Block);

// The MAT level 4 file of take Take (0-based) of Raw; false on a short write.
bool WriteBioTakeFile(QIODevice &Device, const TScanRawData &Raw, int Take);

// The 14 digits after the first "DTD" of a file name as a date and time; false without them
// or for an impossible date.
[[nodiscard]] bool TimeTagOfFileName(const QString &FileName, TDateTime &Time);
// A text as one file-name component: separators, reserved and control characters and leading
// dots become "_", so "." or ".." or a hidden file cannot result.
QString BioNameComponent(const QString &Text);
// The longest file name the file systems take, in bytes of UTF-8.
constexpr qsizetype kMaxFileNameBytes = 255;
// Name followed by Rest, Name shortened from its end as far as the whole must be to fit.
[[nodiscard]] QString FittedFileName(const QString &Name, const QString &Rest);
// "%s_%s_%dC_DTD%s.srb" and "%s_%s_%dC_%s_%d.bio" of a record and its raw data; the patient's
// name is shortened where the whole would be too long a file name.
QString RawBioFileName(const TSIROdata &Record, const TScanRawData &Raw);
QString BioTakeFileName(const TSIROdata &Record, const TScanRawData &Raw, int Take);
// The folders "bio" and "oldbio" beside the program (or the writable fallback).
QString RawBioFolder();
QString OldBioFolder();

// Writes the valid takes of Raw in the format Controls/OldBio selects; true when written.
bool ExportRawBio(const TSIROdata &Record, const TScanRawData &Raw);

// The result of an import: a new raw data object (none when nothing was imported) and the
// examination time (0 for per-take files, whose names carry none).
struct TRawBioImport
{
    std::unique_ptr<TScanRawData> Data;
    TDateTime ExamTime = 0;
};
// Asks before valid takes of Raw would be lost, lets the operator choose a file (or a folder
// of per-take files) and reads it into a new raw data object. Raw and the mode generator
// change only on success (the generator takes the file's mode).
TRawBioImport ImportRawBio(const TScanRawData &Raw);
// The same without the question and the dialogs.
TRawBioImport ImportRawBioFile(const QString &FileName, TModeGen &Modes);
TRawBioImport ImportBioFolder(const QString &Folder, const TScanRawData &Raw);

} // namespace mfwindows
