#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

class TSIROdata;

namespace mfwindows {

// The names the user-page dialog offers in its lists; each program's printout has its own.
struct TUserPageLists
{
    QStringList ViewKinds;     // "Part": view kinds 0 ("Unused") ..
    QStringList PlotViewTypes; // "Plot view type"
    QStringList AnalysisNames; // "Analyse Mode": the long names of the analysis kinds
    QStringList NormalModes;   // "View Mode": the captions of the normal-mode items, in mode order
};

// What the print dialog asks of the analysis window it prints from: each program's analysis
// window implements it.
class TPrintHost
{
public:
    virtual ~TPrintHost() = default;

    // The record the pages show: patient, examination and the print file name.
    virtual TSIROdata &PrintRecord() = 0;
    virtual int GetCurrentChannel() = 0;
    // "R", "L" or another text for a channel whose eye is not known.
    virtual QString GetEyeText(int Channel) = 0;
    virtual bool IsVepRecording() = 0;
    // The snapshot chosen on the images page; empty without one.
    virtual QString GetSelectedImageFile() const = 0;
    // The page kind of what the window shows: 0 plots, 4 2D, 5 3D, 6..9 the sheets of the
    // groups page; -1 for any other page.
    virtual int ShownPageKind() const = 0;
    // Which of the normal-mode items 0..4 is checked, -1 when none is.
    virtual int NormalMode() const = 0;
    // Checks the item of Mode and runs the items' handler with it, as a click on it would.
    virtual void ApplyNormalMode(int Mode) = 0;
    virtual TUserPageLists UserPageLists() const = 0;
};

} // namespace mfwindows
