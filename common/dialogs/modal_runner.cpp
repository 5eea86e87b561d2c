/*
 * Shows dialogs through the installed runner, or by exec() when there is none.
 */
#include "common/dialogs/modal_runner.h"

#include <QDialog>

namespace {
TModalRunner &CurrentRunner()
{
    static TModalRunner runner;
    return runner;
}
} // namespace

int RunModal(QDialog &Dialog)
{
    if (CurrentRunner()) return CurrentRunner()(Dialog);
    return Dialog.exec();
}

// Runners nest, so these objects must be destroyed in reverse order of creation.
TScopedModalRunner::TScopedModalRunner(TModalRunner runner)
    : m_previous(std::exchange(CurrentRunner(), std::move(runner)))
{
}

TScopedModalRunner::~TScopedModalRunner()
{
    CurrentRunner() = std::move(m_previous);
}
