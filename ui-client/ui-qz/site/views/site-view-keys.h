#pragma once
// The keys the details and icon views answer themselves, as every file
// manager does: Return or keypad Enter opens what a double click opens.
class QItemSelectionModel;
class QKeyEvent;

namespace siteviews {

// Return, or Enter on the keypad, with no modifier but the keypad's.
bool isOpenKey(const QKeyEvent* event);

// The row that key opens: the current row when it is selected, else the
// first selected row in the view's order; -1 when nothing is selected.
int rowToOpen(const QItemSelectionModel* selection);

}  // namespace siteviews
