/*
 * Builds the tables of stimulus program names and codes, first from built-in lists and then with
 * the names found in two ini files. The constructor loads the built-ins, and Refresh lays the ini
 * contents over them, where a null ini leaves built-in or present names standing. A table's Count,
 * not the size of its entries, says how many programs are valid. ProgramNameTables hands out one
 * shared set, so a refresh is seen by all who use it.
 */
#include "fullfield/model/step/program_names.h"

#include "common/config/guarded_ini.h"
#include "common/ini/ext_inifile.h"
#include "common/stimdevs/stim_programs.h"

#include <QStringList>

#include <algorithm>

namespace {

const QString kHighFlashSection = QStringLiteral("G370HF");
const QString kHandFlashSection = QStringLiteral("HHFlash");
const QString kMGF2Section = QStringLiteral("MGF2");
const QString kLedSystemSection = QStringLiteral("LED4WC2");
const QString kLedSection = QStringLiteral("LED4W");
const QString kGoggleSection = QStringLiteral("FlashG2");
const QString kProgKey = QStringLiteral("Prog");

constexpr int kNumberedPrograms = 7; // high-flash and hand-flash programs after "OFF"
constexpr int kMGF2Programs = 10;
constexpr int kLedPrograms = 9;
constexpr int kLedSystemPrograms = 6;
// Goggle program keys are numbered downwards from this code.
constexpr int kGoggleTopCode = 15;
// Moves the built-in goggle codes into the upper four bits of the byte: code 3 becomes 48.
constexpr int kGoggleCodeShift = 4;

QString Cut(const QString &Name)
{
    return Name.left(TProgramNameTables::MaxNameLength);
}

QString Key(const QString &Name, int N)
{
    return Name + QString::number(N);
}

template <size_t N> void Fill(TProgramNameTable &Table, const std::array<TStimTableEntry, N> &Source, int Shift = 0)
{
    // The entries only grow, so a longer table keeps its extra slots, and Count marks where the
    // valid ones end.
    Table.Entries.resize(std::max(Table.Entries.size(), N));
    for (size_t i = 0; i < N; ++i)
        Table.Entries[i] = {QString::fromLatin1(Source[i].Name), uint8_t(Source[i].Code << Shift)};
    Table.Count = int(N);
}

void FillNumbered(TProgramNameTable &Table, const QString &Prefix, int Last)
{
    // One slot more than Last, as "OFF" takes index 0; this makes each index equal to its code.
    Table.Entries.assign(size_t(Last + 1), {});
    Table.Entries[0] = {QStringLiteral("OFF"), 0};
    for (int i = 1; i <= Last; ++i)
        Table.Entries[size_t(i)] = {Prefix + QString::number(i), uint8_t(i)};
    Table.Count = Last + 1;
}

} // namespace

QString TProgramNameTable::Name(int Index) const
{
    // Count and the entries are set separately, so the index is checked against both.
    if (Index < 0 || Index >= Count || Index >= int(Entries.size())) return QString();
    return Entries[size_t(Index)].Name;
}

uint8_t TProgramNameTable::Code(int Index) const
{
    if (Index < 0 || Index >= Count || Index >= int(Entries.size())) return 0;
    return Entries[size_t(Index)].Code;
}

TProgramNameTables::TProgramNameTables()
{
    RestoreBuiltIns();
}

void TProgramNameTables::RestoreBuiltIns()
{
    FillNumbered(HighFlash, QStringLiteral("HighFlash "), kNumberedPrograms);
    FillNumbered(HandFlash, QStringLiteral("Flash "), kNumberedPrograms);
    // The program-ini LED table is the mini-Ganzfeld 2 table without its "On/Off ERG".
    Led.Entries.clear();
    Fill(Led, DefaultMGF2Table);
    // Fill never shortens a table, so the cut to 10 entries comes after it, and Count has to be
    // set to match.
    Led.Entries.resize(size_t(kLedPrograms + 1));
    Led.Count = kLedPrograms + 1;
    MGF2.Entries.clear();
    Fill(MGF2, DefaultMGF2Table);
    LedSystem.Entries.clear();
    Fill(LedSystem, DefaultLedTable);
    FlashGoggle.Entries.assign(size_t(MaxGoggleEntries), {});
    Fill(FlashGoggle, DefaultGoggleTable, kGoggleCodeShift);
}

void TProgramNameTables::Refresh(TExtInifile *ProgIni, TExtInifile *SysIni)
{
    if (ProgIni) {
        RefreshNumbered(*ProgIni, HighFlash, kHighFlashSection, QStringLiteral("HighFlash"), kNumberedPrograms, true,
                        QString());
        RefreshNumbered(*ProgIni, HandFlash, kHandFlashSection, QStringLiteral("Flash"), kNumberedPrograms, false,
                        QStringLiteral("Flash "));
    }
    // Starts from the built-ins again, because an earlier refresh may have replaced names and
    // lowered Count, and RefreshCounted leaves the table alone if the ini names no first program.
    Fill(MGF2, DefaultMGF2Table);
    RefreshCounted(ProgIni, MGF2, kMGF2Section, kMGF2Programs);
    RefreshLedSystem(SysIni);
    RefreshCounted(ProgIni, Led, kLedSection, kLedPrograms);
    RefreshFlashGoggle(ProgIni);
}

void TProgramNameTables::RefreshNumbered(TExtInifile &Ini, TProgramNameTable &Table, const QString &Section,
                                         const QString &KeyName, int Last, bool DefaultIsKey,
                                         const QString &DefaultPrefix)
{
    // The first key decides for the whole section: if it is empty, the table keeps its present
    // names. Codes are not touched in either case.
    if (GuardedReadOrAddString(Ini, Section, Key(KeyName, 1), QString()).isEmpty()) return;
    for (int i = 1; i <= Last && i < int(Table.Entries.size()); ++i) {
        const QString key = Key(KeyName, i);
        // For a missing third name the fallback is the key itself, "HighFlash3", or the prefix
        // with the number, "Flash 3".
        const QString fallback = DefaultIsKey ? key : DefaultPrefix + QString::number(i);
        Table.Entries[size_t(i)].Name = Cut(Ini.ReadString(Section, key, fallback));
    }
}

void TProgramNameTables::RefreshCounted(TExtInifile *Ini, TProgramNameTable &Table, const QString &Section, int Last)
{
    if (!Ini || GuardedReadOrAddString(*Ini, Section, Key(kProgKey, 1), QString()).isEmpty()) return;
    // Counting restarts at 1 for the entry at index 0, which the ini does not change. The list
    // ends at the first empty name: with Prog1, Prog2 and Prog4 present, Count becomes 3 and Prog4
    // is not read.
    Table.Count = 1;
    for (int i = 1; i <= Last && i < int(Table.Entries.size()); ++i) {
        const QString name = Ini->ReadString(Section, Key(kProgKey, i), QString());
        if (name.isEmpty()) break;
        Table.Entries[size_t(i)].Name = Cut(name);
        ++Table.Count;
    }
}

void TProgramNameTables::RefreshLedSystem(TExtInifile *SysIni)
{
    // Restored before the ini is looked at, so the built-ins serve as the result without an ini,
    // as the text written out to a new one, and as the fallbacks for single missing keys.
    Fill(LedSystem, DefaultLedTable);
    if (!SysIni) return;
    const QString nameKey = QStringLiteral("Name");
    const QString codeKey = QStringLiteral("Code");
    // Name0 only tells whether the section has been filled; the loop that reads the names starts
    // at 1, so entry 0 keeps its built-in name and code.
    if (SysIni->ReadString(kLedSystemSection, Key(nameKey, 0), QString()).isEmpty()) {
        // A site that never renamed its LED programs gets the built-ins written out to edit.
        for (int i = 0; i <= kLedSystemPrograms; ++i) {
            const TProgramName &entry = LedSystem.Entries[size_t(i)];
            GuardedWriteString(*SysIni, kLedSystemSection, Key(nameKey, i), entry.Name);
            GuardedWriteInteger(*SysIni, kLedSystemSection, Key(codeKey, i), entry.Code);
        }
        return;
    }
    LedSystem.Count = 1;
    for (int i = 1; i <= kLedSystemPrograms; ++i) {
        TProgramName &entry = LedSystem.Entries[size_t(i)];
        // A missing key falls back to the built-in name, so the list is ended by a name that is
        // empty.
        const QString name = SysIni->ReadString(kLedSystemSection, Key(nameKey, i), entry.Name);
        if (name.isEmpty()) break;
        entry.Name = Cut(name);
        entry.Code = uint8_t(SysIni->ReadInteger(kLedSystemSection, Key(codeKey, i), entry.Code));
        ++LedSystem.Count;
    }
}

void TProgramNameTables::RefreshFlashGoggle(TExtInifile *ProgIni)
{
    // Wiping all slots first keeps names of an earlier, longer list from surviving behind the new
    // ones.
    FlashGoggle.Entries.assign(size_t(MaxGoggleEntries), {});
    if (!ProgIni || !ProgIni->SectionExists(kGoggleSection)) {
        Fill(FlashGoggle, DefaultGoggleTable, kGoggleCodeShift);
        return;
    }
    QStringList keys;
    ProgIni->ReadSection(kGoggleSection, keys);
    // Count doubles as the next free slot. The loop looks at no more than MaxGoggleEntries keys,
    // so the slot stays within the entries.
    FlashGoggle.Count = 0;
    // Entries are numbered by the program keys alone, so other keys leave no gaps.
    for (int k = 0; k < std::min(int(keys.size()), MaxGoggleEntries); ++k) {
        const QString &key = keys[k];
        if (!key.startsWith(kProgKey)) continue;
        bool ok = false;
        // Reads up to two characters after "Prog": "Prog3" gives 3 and so code 12, "Prog12" gives
        // code 3. If they are not a number, 0 is used and the code is 15.
        int number = key.mid(4, 2).toInt(&ok);
        if (!ok) number = 0;
        FlashGoggle.Entries[size_t(FlashGoggle.Count)] = {
            Cut(ProgIni->ReadString(kGoggleSection, key, QStringLiteral("?"))), uint8_t(kGoggleTopCode - number)};
        ++FlashGoggle.Count;
    }
}

TProgramNameTables &ProgramNameTables()
{
    static TProgramNameTables tables;
    return tables;
}
