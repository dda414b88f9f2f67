#pragma once

#include <QString>

#include "user-action-cache.h"

class QWidget;

// The question asked before a removal: what goes ("Remove "name"?" or
// "Remove 3 items?") and, for this computer, whether it goes to the trash
// or for good. Rich text; the name shown as the views show it, escaped.
QString removeQuestionText(const SiteSelectedInfo& selection);

// Asks the question in a sheet over `pane`; Cancel is the answer that
// Return gives. True when the user agreed.
bool confirmRemove(QWidget* pane, const SiteSelectedInfo& selection);
