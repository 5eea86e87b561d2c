#pragma once

class QPainter;
class QRect;

// The maker's logo with its company-name line in the logo cell of a page header, in colour
// when Colored.
void DrawMakerLogo(QPainter &Canvas, const QRect &Rect, bool Colored);
