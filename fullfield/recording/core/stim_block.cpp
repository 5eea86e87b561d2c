// The stimulus program block of a step and the older Ganzfeld's parallel-port byte.

#include "fullfield/recording/core/stim_block.h"

#include "common/config/general_data.h"
#include "common/stimdevs/stim_programs.h"
#include "fullfield/model/step/program_names.h"
#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/step/test_set.h"

namespace {

// Block bytes by their meaning.
constexpr int kChar = 0, kSizeLow = 1, kParam1 = 2, kParam2 = 3, kBackground = 4, kOnColour = 7, kOffColour = 10,
              kPreTrigger = 16, kProgram = 17, kFlash2 = 18, kFlash3 = 19, kZPerc = 20, kZFact = 21, kFixType = 22,
              kFixSize = 23, kFixColour = 24, kFixSegment = 27, kLocation = 28, kZFrames = 29, kSizeHigh = 30;

constexpr uint8_t kRestChar = '$';
// Doubles as a marker: BuildStimulusBlock compares byte 0 with it to decide whether the size comes
// from CBFixDim or from the visual angle.
constexpr uint8_t kFixDimChar = 0x16;
// Both versions are compared with the one the stimulation computer reported; below them the
// matching bits stay clear in the block.
constexpr uint16_t kApertureVersion = 0x414;
constexpr uint16_t kWideModVersion = 0x424;
constexpr int kWideModBit = 0x80;
constexpr int kBoldBit = 0x80;
constexpr int kSecondsPerMinute = 60;
constexpr int kDartboardFieldTest = 83;

// An index outside the table yields code 0 instead of a read past the array.
template <size_t N> uint8_t TableCode(const std::array<TStimTableEntry, N> &Table, int Index)
{
    return Index >= 0 && Index < int(N) ? uint8_t(Table[size_t(Index)].Code) : 0;
}

// Writes three bytes from At on, lowest byte of the colour first: 0x332211 goes out as 0x11, 0x22,
// 0x33.
void PutColour(TStimulusBlock &Block, int At, TColor Colour)
{
    Block[size_t(At)] = uint8_t(Colour & 0xFF);
    Block[size_t(At + 1)] = uint8_t((Colour >> 8) & 0xFF);
    Block[size_t(At + 2)] = uint8_t((Colour >> 16) & 0xFF);
}

// The second and third flash of a sequence travel in tens.
void PutFlashSequence(TStimulusBlock &Block, const TTestSet &Step)
{
    // The division drops the remainder, so 250 and 255 both travel as 25; 2559 is the largest time
    // whose tens fit a byte.
    Block[kFlash2] = uint8_t(Step.Flash2 / 10);
    Block[kFlash3] = uint8_t(Step.Flash3 / 10);
}

// The aperture takes the top two bits of the location byte. Bits 4 and 5 are left for the
// modulation that BuildStimulusBlock adds.
uint8_t ApertureBits(int Aperture)
{
    switch (Aperture) {
    case 25: return 0xC0;
    case 50: return 0x80;
    case 75: return 0x40;
    default: return 0;
    }
}

// The character and the code's own bytes; false for a code the stimulator does not serve.
bool PutStimulus(TStimulusBlock &Block, TTestSet &Step, int &Size, const TStimPCValues &Target)
{
    // Expects a zeroed block: a case writes only the bytes it needs, and some add to a byte with
    // +=. The pre-trigger byte must already be in place, because the focal spot replaces it.
    const int code = Step.StimCode();
    const uint8_t program = StepProgramCode(Step);
    const bool fixation = Step.FixType != 0;
    switch (code) {
    // With a fixed dimension above 0 the other character is sent, which also makes the caller take
    // the size from CBFixDim.
    case StepCode::PatternReversal: Block[kChar] = Step.CBFixDimEnbl && Step.CBFixDim > 0 ? kFixDimChar : 0x20; break;
    case StepCode::PatternFlash:
    case StepCode::DartboardFlash:
        Block[kChar] = code == StepCode::PatternFlash ? '!' : '@';
        Block[kParam1] = uint8_t(Step.FlashProgram & 0xFF);
        Block[kParam2] = uint8_t(Step.FlashFrames());
        break;
    case StepCode::PatternOn: Block[kChar] = '1'; break;
    case StepCode::PatternOff: Block[kChar] = '2'; break;
    case StepCode::DartboardOn: Block[kChar] = '3'; break;
    case StepCode::DartboardOff: Block[kChar] = '4'; break;
    case StepCode::SequenceStim:
        Block[kChar] = 'P';
        Block[kParam1] = uint8_t(Step.Seq_GrayFrames);
        Block[kParam2] = uint8_t(Step.Seq_PattFrames);
        Block[kProgram] = uint8_t(Step.Seq_Mask);
        break;
    case StepCode::DartboardReversal: Block[kChar] = 0x19; break;
    case StepCode::FlashGoggles:
        Block[kChar] = '$';
        // The program travels inverted: code 1 becomes 0xFE.
        Block[kParam1] = uint8_t(~program);
        PutFlashSequence(Block, Step);
        break;
    case StepCode::GanzfeldIntensity:
        Block[kChar] = '#';
        // Program in the low four bits, fixation in bit 6, backlight in bit 7. Program 3 with both
        // gives 0x03 + 0x40 + 0x80 = 0xC3.
        Block[kParam1] = uint8_t((program & 0xF) + (fixation ? 0x40 : 0) + (Step.BackLight > 0 ? 0x80 : 0));
        PutFlashSequence(Block, Step);
        break;
    case StepCode::MiniGanzfeld:
    case StepCode::Led:
        Block[kChar] = '$';
        // Inverted within three bits, so the byte stays in 0..7: code 1 becomes 6 and code 0
        // becomes 7.
        Block[kParam1] = uint8_t(~(program & 7) & 7);
        if (code == StepCode::Led) Block[kParam2] = 2;
        PutFlashSequence(Block, Step);
        break;
    case StepCode::GanzfeldFlash:
    case StepCode::HighFlashGanzfeld:
        Block[kChar] = code == StepCode::GanzfeldFlash ? '%' : '(';
        Block[kParam1] = uint8_t((program & 0xF) + (fixation ? 0x40 : 0));
        // The three backlight settings are spread over two bytes: 1 sets bit 7 of byte 2, while 2
        // and 3 set bits 1 and 2 of byte 3. G370Byte picks them up from there, so both places must
        // change together.
        if (Step.BackLight == 1) Block[kParam1] += 0x80;
        if (Step.BackLight == 2) Block[kParam2] += 2;
        if (Step.BackLight == 3) Block[kParam2] += 4;
        PutFlashSequence(Block, Step);
        break;
    case StepCode::G380:
        Block[kChar] = '$';
        PutFlashSequence(Block, Step);
        break;
    // For these the character is enough; the parameter bytes keep their zeros.
    case StepCode::Nidlux:
    case StepCode::ExternalOutput:
    case StepCode::HandFlash:
    case StepCode::HandPattern:
    case StepCode::SEP5:
    case StepCode::SEP100:
    case StepCode::MiniGanzfeld2:
    case StepCode::GoggleEyeLevel:
    case StepCode::GoggleEyeLevel2:
    case StepCode::AcousticOld:
    case StepCode::Acoustic: Block[kChar] = '$'; break;
    case StepCode::ExternalFirst: Block[kChar] = ')'; break;
    case StepCode::ExternalFirst + 1:
        Block[kChar] = ')';
        Block[kParam1] = 1;
        break;
    case StepCode::DartboardMovie: {
        Block[kChar] = 0x18;
        Block[kProgram] = uint8_t(program & 0xF);
        // The speed is multiplied by 60 because the conversion works in seconds of arc, as for
        // PatternSecs. The pixels fill two bytes, low one first: 300 becomes 0x2C, 0x01.
        const int speed = Step.VisualAngleToPixels(float(Step.MDartSpeed * kSecondsPerMinute), Target.ScreenHeight / 2);
        Block[kParam1] = uint8_t(speed & 0xFF);
        Block[kParam2] = uint8_t((speed >> 8) & 0xFF);
        break;
    }
    case StepCode::FocalSpot:
        Block[kChar] = 0x17;
        Block[kParam1] = 1;
        Block[kParam2] = uint8_t(Step.FlashFrames());
        Block[kFlash2] = uint8_t(Step.SpotDist);
        Block[kFlash3] = uint8_t(Step.CRTZoom);
        // Changes the step itself, not just the block. It also keeps the wide modulation bit out
        // of the high size byte, which is built later from CBMod.
        Step.CBMod = 0;
        // Replaces the pre-trigger value the caller has already stored in this byte.
        Block[kPreTrigger] = Block[kProgram] = Step.SpotEnum ? 1 : 0;
        // FixComb counts from 1 and the byte from 0. The caller leaves both bytes alone for a
        // focal spot, so these values survive.
        if (Step.FixComb > 0) Block[kFixSegment] = Block[kLocation] = uint8_t(Step.FixComb - 1);
        // A size of 0 or more stops the caller from working one out from the pattern's angle.
        Size = Step.SpotRes;
        break;
    case kDartboardFieldTest:
        Block[kChar] = 0x15;
        Block[kProgram] = uint8_t(program & 0xF);
        break;
    case StepCode::FreeSpot:
        Block[kChar] = '5';
        Block[kParam1] = 1;
        Block[kParam2] = uint8_t(Step.FlashFrames());
        break;
    default: return false;
    }
    return true;
}

} // namespace

uint8_t FixationTypeCode(int Type)
{
    // The codes do not follow the order of the types, so each pair is spelled out; an unlisted
    // type is sent as no mark.
    switch (Type) {
    case 1: return 3;
    case 2: return 2;
    case 3: return 6;
    case 4: return 1;
    case 5: return 64;
    case 6: return 4;
    default: return 0;
    }
}

uint8_t StepProgramCode(const TTestSet &Step)
{
    const TProgramNameTables &tables = ProgramNameTables();
    const int index = Step.FlashProgram;
    switch (Step.StimCode()) {
    case StepCode::FlashGoggles: return tables.FlashGoggle.Code(index);
    case StepCode::GanzfeldIntensity: return TableCode(GanzfeldIntensityTable, index);
    case StepCode::MiniGanzfeld: return TableCode(MiniGanzfeldTable, index);
    case StepCode::GanzfeldFlash: return TableCode(GanzfeldFlashTable, index);
    case StepCode::HighFlashGanzfeld: return tables.HighFlash.Code(index);
    case StepCode::HandFlash: return tables.HandFlash.Code(index);
    case StepCode::DartboardMovie: return TableCode(MovieModeTable, index);
    case StepCode::MiniGanzfeld2: return tables.MGF2.Code(index);
    case StepCode::GoggleEyeLevel:
    case StepCode::GoggleEyeLevel2: return TableCode(GoggleEyeLevelTable, index);
    case StepCode::Led: {
        // The data loggers drive the LED stimulator through their external output.
        const TAduKind kind = GeneralData().AduKind;
        const bool logger = kind == TAduKind::UsbLogger || kind == TAduKind::UsbLoggerII;
        // The two tables can give different codes for one index, so the same step may yield
        // another byte when the configured logger changes.
        return logger ? tables.Led.Code(index) : tables.LedSystem.Code(index);
    }
    default: return uint8_t(index);
    }
}

std::optional<TStimulusBlock> BuildStimulusBlock(TTestSet *Step, const TStimPCValues &Target, bool Reset)
{
    // The zeros matter: PutStimulus adds to some bytes and leaves those a stimulus does not use.
    TStimulusBlock block{};
    // Negative means not decided yet; only the focal spot sets its own size.
    int size = -1;
    if (Reset) {
        block[kChar] = kRestChar;
        block[kPreTrigger] = 0;
    } else {
        // A missing step is accepted for a reset only.
        if (!Step) return std::nullopt;
        // Has to come before PutStimulus, which overwrites this byte for a focal spot.
        block[kPreTrigger] = uint8_t(Step->GetPreTriggerParam());
        if (!PutStimulus(block, *Step, size, Target)) return std::nullopt;
    }
    // Reached without a step only on a reset. A reset that has a step goes on and also carries its
    // size, colours and fixation mark.
    if (!Step) return block;

    if (size < 0)
        size = block[kChar] == kFixDimChar
                   ? Step->CBFixDim
                   : Step->VisualAngleToPixels(float(Step->PatternSecs), Target.ScreenHeight / 2);
    if (Step->StimCode() != StepCode::FocalSpot) {
        // Three values share this byte: the table code at the bottom, the low two bits of CBMod in
        // bits 4 and 5, the aperture in bits 6 and 7. Code 2 with CBMod 3 and aperture 50 gives 2
        // + 48 + 128 = 178.
        int location = TableCode(PatternLocationTable, Step->PatternLocation);
        if (Step->CBMod > 0) location += (Step->CBMod & 3) * 16;
        if (Target.Version >= kApertureVersion) location += ApertureBits(Step->CBAperture);
        block[kLocation] = uint8_t(location);
        block[kFixSegment] = 0;
    }
    // The low half of the size; the rest goes into the last byte. A size of 300 is sent as 44 here
    // and 1 there.
    block[kSizeLow] = uint8_t(size & 0xFF);
    PutColour(block, kBackground, Step->BKColor);
    PutColour(block, kOnColour, Step->OnColor);
    PutColour(block, kOffColour, Step->OffColor);
    block[kZPerc] = uint8_t(Step->ZPerc);
    block[kZFact] = uint8_t(Step->ZFact);
    block[kFixType] = FixationTypeCode(Step->FixType);
    // The top bit marks a bold mark, so a size of 20 in bold is sent as 148. The size itself must
    // stay below 128 to leave that bit free.
    block[kFixSize] = uint8_t(Step->FixSize + (Step->FixBold ? kBoldBit : 0));
    PutColour(block, kFixColour, Step->FXColor);
    block[kZFrames] = uint8_t(Step->ZFrames);
    // Seven bits of the high half are kept, enough for sizes up to 32767, because the eighth
    // carries the wide modulation.
    int high = (size / 256) & 0x7F;
    if ((Step->CBMod & kWideModBit) && Target.Version >= kWideModVersion) high += 0x80;
    block[kSizeHigh] = uint8_t(high);
    return block;
}

uint8_t G370Byte(const TStimulusBlock &Block, bool Reset)
{
    if (Reset) return 0;
    const int p = Block[kParam1];
    const int q = Block[kParam2];
    // Only three bits of the program pass; bit 3 of the port byte is taken by the backlight flag
    // from byte 3.
    int value = p & 7;
    // Bit 6, the fixation flag, raises both bits 4 and 5; a plain mask with 0x30 would lose it.
    // Byte 2 = 0xC3 gives 3 + 0x30 + 0x80 = 0xB3 in the end.
    value |= (p & 0x70) < 48 ? (p & 0x30) : 48;
    if (q & 2) value |= 8;
    if (q & 4) value |= 0x40;
    if (p & 0x80) value |= 0x80;
    return uint8_t(value);
}

uint8_t G370ControlByte(int StimCode)
{
    return StimCode == StepCode::HighFlashGanzfeld ? 0 : 3;
}
