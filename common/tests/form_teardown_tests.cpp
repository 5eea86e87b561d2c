// A form's handlers stay off while its base classes destroy its controls.

#include "common/controls/form_teardown.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// A form whose edit reports its exit to the form, as the program forms connect their edits.
class TEditForm : public QDialog
{
public:
    TEditForm(bool Teardown, int &Exits) : m_teardown(Teardown)
    {
        auto *layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        layout->addWidget(edit);
        layout->addWidget(new QLineEdit(this));
        connect(edit, &QLineEdit::editingFinished, this, [&Exits] { ++Exits; });
    }
    ~TEditForm() override
    {
        if (m_teardown) DisconnectControlsFrom(*this);
    }
    QLineEdit *edit;

private:
    bool m_teardown;
};

TEST(FormTeardown, AnEditThatHasTheFocusReportsNoExitWhileItsFormIsDestroyed)
{
    for (const bool teardown : {false, true}) {
        SCOPED_TRACE(teardown ? "with the teardown" : "without it");
        int exits = 0;
        auto *form = new TEditForm(teardown, exits);
        form->show();
        form->activateWindow();
        form->edit->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), form->edit);
        // The operator typed into it: leaving it now reports the exit.
        QTest::keyClicks(form->edit, QStringLiteral("12"));
        delete form;
        // Without the teardown the edit's exit reaches a form that is already half destroyed.
        EXPECT_EQ(exits, teardown ? 0 : 1);
    }
}

} // namespace
