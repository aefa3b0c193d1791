#pragma once
// The font dialog showing only what the font is kept with: no effects for
// items (they keep no underline or strike-out), underline alone for grid
// cells. Nothing when cancelled. (Defined with the designer's widget questions.)
#include <QFont>
#include <optional>

class QWidget;

std::optional<QFont> AskFont(QWidget* parent, const QFont& start, bool underline);
