#pragma once

#include <QString>

#include <memory>

class TCalcExpress;
class TDM1;
class TG380Ctrl;
class TPortData;

// Storing a full-field examination step by step through the database module, and loading a
// stored one into a new record, with the pictures of the examination's image folder.

// The description of the pictures the scanning-laser frame left in an image folder.
inline constexpr const char *kFundusPictureDescription = "ZIVIzud fundus image";

// Writes steps 1, 2, ... up to the first calculated step in one transaction, showing the outcome
// in a box: every step is stored, or nothing of this save is and the record's stored flag is
// false. A record stored for the first time gets the JPEG pictures of its image folder. The
// current step and group are kept. True when stored.
[[nodiscard]] bool StoreExamination(TDM1 &Module, TPortData &Record, bool SaveRaw);

// What a loaded record takes from the window.
struct TExamLoadContext
{
    TCalcExpress *CalcExpress = nullptr;
    TG380Ctrl *GanzfeldCtrl = nullptr;
    QString DBProgramDir;        // the folder of the stored program texts
    float FrameFrequency = 64.f; // the stimulation computer's, for a record stored without one
    bool ForceOfflineAveraging = false; // the program ini's Controls/ForceOA
};

// Lets the operator choose a stored examination and loads it step by step. A step that fails to
// load ends the loading with the steps before it; nullptr when the first one failed, the
// operator cancelled, or the failing step took the record's data with it. An examination
// without picture rows whose image folder holds files offers to add its JPEG pictures.
std::unique_ptr<TPortData> LoadExamination(TDM1 &Module, const TExamLoadContext &Context);
