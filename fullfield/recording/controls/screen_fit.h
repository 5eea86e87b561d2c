#pragma once

class QSize;
class QWidget;

// Puts a shown window with its frame on its screen's available area (FitWindow), and lowers
// its minimum size to Minimum or what the screen leaves.
void FitToScreen(QWidget &Window, const QSize &Minimum);
