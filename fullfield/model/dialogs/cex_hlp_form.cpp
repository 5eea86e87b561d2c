/*
 * Shows a fixed help text for the formula calculator in a modal window with a single "OK" button.
 * The constructor joins the lines into one label, and ShowFormulaHelp runs the window and returns
 * once it is closed. It reads and changes no data.
 */
#include "fullfield/model/dialogs/cex_hlp_form.h"

#include "common/controls/named.h"
#include "common/dialogs/modal_runner.h"
#include "common/translate/translate.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfmCexHlp::TfmCexHlp(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmCexHlp"));
    setWindowTitle(QStringLiteral("DAVIdidi - Formula calculator help"));
    // The text is written by hand and not derived from the evaluator, so a change to the formula
    // syntax has to be repeated here. The C1..Cx entry, for example, matches the names "c1", "c2"
    // that ComputeCalculatedCurves registers as variables. Empty strings become blank lines
    // between the sections.
    const QStringList lines{QStringLiteral("Variables:"),
                            QStringLiteral("Curve values:"),
                            QStringLiteral("T1..Tx: Time Value of point 1..x,"),
                            QStringLiteral("P1..Px: Amplitude value of point 1..x,"),
                            QStringLiteral("V1..Vx: Value 1....x"),
                            QStringLiteral("Group values:"),
                            QStringLiteral("Type (P,T,V) + Val/Point-Idx + 'C' + Chan-Index"),
                            QStringLiteral("Value 1 of group curve 3 : 'V1C3' "),
                            QStringLiteral("Calculated curves:"),
                            QStringLiteral("C1..Cx: Curves 1....x"),
                            QString(),
                            QStringLiteral("Operators: +, - , *, /, (, )"),
                            QStringLiteral("Functions: abs, pow (or ^), sin. cos, tan, exp, ln, sign, sqrt"),
                            QString(),
                            QStringLiteral("Examples:"),
                            QStringLiteral("abs(T1-T4): time difference of P1 and P4"),
                            QStringLiteral("(2 * C1 + C2) / 3"),
                            QString(),
                            QStringLiteral("Formulas are \"Case insensitive\" (A = a)")};
    // One label holds all the lines; the line feeds make the rows.
    lbHelp = Named(new QLabel(lines.join(QLatin1Char('\n')), this), "lbHelp");
    btnOK = Named(new QPushButton(QStringLiteral("OK"), this), "btnOK");
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbHelp);
    layout->addWidget(btnOK, 0, Qt::AlignRight);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    InitForm(this);
}

TfmCexHlp::~TfmCexHlp()
{
    UnregisterForm(this);
}

// The form lives on the stack, so it is destroyed as soon as RunModal returns.
void ShowFormulaHelp()
{
    TfmCexHlp form;
    RunModal(form);
}
