/*
 * Asks the operator for a colour through a replaceable chooser. One static pointer names the
 * chooser in force; it starts at the Qt dialog and is swapped for the lifetime of a scoped object.
 */
#include "common/dialogs/color_chooser.h"

#include <QApplication>
#include <QColorDialog>

#include <utility>

namespace {
class TDialogColorChooser : public TColorChooser
{
public:
    bool SelectColor(TColor &Color) override
    {
        const QColor chosen = QColorDialog::getColor(TColorToQColor(Color), QApplication::activeWindow());
        // Cancelling gives an invalid colour, and Color then keeps its value.
        if (!chosen.isValid()) return false;
        Color = QColorToTColor(chosen);
        return true;
    }
};

TColorChooser *&CurrentChooser()
{
    static TDialogColorChooser dialog;
    static TColorChooser *current = &dialog;
    return current;
}
} // namespace

TColorChooser &ColorChooser()
{
    return *CurrentChooser();
}

// Only the address is kept, so the chooser must outlive this object, and nested scopes must end in
// reverse order.
TScopedColorChooser::TScopedColorChooser(TColorChooser &chooser) : m_previous(std::exchange(CurrentChooser(), &chooser))
{
}

TScopedColorChooser::~TScopedColorChooser()
{
    CurrentChooser() = m_previous;
}
