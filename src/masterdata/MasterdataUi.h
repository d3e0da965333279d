#pragma once
#include <QString>

class QWidget;

// Small user-interface helpers of the master-data screens.
namespace MasterdataUi {

// A plain message box with an OK button.
void info(const QString& text);
// A confirmation with Yes and No; true for Yes.
bool confirm(const QString& text);

// A named shared style (grid, tree list, layout look).
void applyStyle(QWidget* widget, const QString& name);

} // namespace MasterdataUi
