/*
 * Finds the text of a control by trying the known Qt widget classes in turn.
 */
#include "common/dialogs/control_text.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

QString ControlText(const QWidget *Control)
{
    if (!Control) return QString();
    if (const auto *edit = qobject_cast<const QLineEdit *>(Control)) return edit->text();
    // Includes the prefix and suffix of the spin box, not just its number.
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(Control)) return spin->text();
    if (const auto *combo = qobject_cast<const QComboBox *>(Control)) return combo->currentText();
    if (const auto *button = qobject_cast<const QAbstractButton *>(Control)) return button->text();
    if (const auto *label = qobject_cast<const QLabel *>(Control)) return label->text();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(Control)) return plain->toPlainText();
    if (const auto *rich = qobject_cast<const QTextEdit *>(Control)) return rich->toPlainText();
    // Reached only by windows of no class above; a label shown as its own window still gives its
    // caption.
    if (Control->isWindow()) return Control->windowTitle();
    // A widget without a "text" property gives an empty string.
    return Control->property("text").toString();
}
