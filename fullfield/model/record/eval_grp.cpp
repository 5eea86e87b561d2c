/*
 * Keeps the step list, diagrams and default values of an analysis group consistent. Step numbers
 * sit packed at the front of a fixed array, and each change packs them again and picks the master
 * step anew. Diagrams are owned by the group and handed out as plain pointers that end with their
 * entry.
 */
#include "fullfield/model/record/eval_grp.h"

#include <algorithm>

void TVoPDef::SetCount(int AParCnt, int ASerCnt)
{
    const int params = std::clamp(AParCnt, 0, MaxCount);
    const int series = std::clamp(ASerCnt, 0, MaxCount);
    if (params != ParCnt) {
        ParCnt = params;
        Params.assign(size_t(ParCnt), TParam());
    }
    const int entries = ParCnt * series;
    if (entries != int(Series.size())) {
        Series.clear();
        for (int i = 1; i <= entries; ++i)
            Series.push_back({QString::number(i), 0});
        SerCnt = series;
    }
}

TEvalGrp::TEvalGrp(TPortData *Owner) : Owner(Owner)
{
    PCol.fill(DefaultPrintColour);
    for (int n = 1; n <= MaxGroupValues; ++n)
        GroupVal[size_t(n - 1)].ID = QStringLiteral("GV") + QString::number(n);
}

TEvalGrp::~TEvalGrp() = default;

void TEvalGrp::SetStepMember(int N, bool Remove)
{
    if (!Remove) {
        const auto free = std::find(StepNo.begin(), StepNo.end(), 0);
        if (free != StepNo.end()) *free = N;
    } else if (N == 0) {
        StepNo.fill(0);
    } else {
        std::replace(StepNo.begin(), StepNo.end(), N, 0);
    }
    // Moves the zeros to the end and keeps the order of the rest: 3, 0, 5 becomes 3, 5, 0 with
    // StepCount 2 and master step 3. An emptied list gives master step 0.
    const auto end = std::stable_partition(StepNo.begin(), StepNo.end(), [](int S) { return S != 0; });
    StepCount = int(end - StepNo.begin());
    MasterStep = StepNo[0];
}

TVoPDef *TEvalGrp::GetDiagram(int Index) const
{
    if (Index < 0 || Index >= GetDiagCount()) return nullptr;
    return m_diagrams[size_t(Index)].Diagram.get();
}

QString TEvalGrp::GetDiagramName(int Index) const
{
    if (Index < 0 || Index >= GetDiagCount()) return QString();
    return m_diagrams[size_t(Index)].Name;
}

void TEvalGrp::SetDiagramName(int Index, const QString &Name)
{
    if (Index >= 0 && Index < GetDiagCount()) m_diagrams[size_t(Index)].Name = Name;
}

TVoPDef *TEvalGrp::AddDiagram(const QString &Name)
{
    // The diagram lives on the heap, so pointers handed out earlier stay valid when the vector
    // grows.
    m_diagrams.push_back({Name, std::make_unique<TVoPDef>()});
    return m_diagrams.back().Diagram.get();
}

void TEvalGrp::SetDiagCount(int N)
{
    const int wanted = std::max(N, 0);
    if (wanted == GetDiagCount()) return;
    while (GetDiagCount() < wanted)
        AddDiagram(QStringLiteral("Diag") + QString::number(GetDiagCount() + 1));
    // After the loop above this can only shorten the list.
    m_diagrams.resize(size_t(wanted));
    SelectedDiagram = wanted <= 0 ? -1 : 0;
}

void TEvalGrp::ClearDiagrams()
{
    m_diagrams.clear();
    SelectedDiagram = -1;
}
