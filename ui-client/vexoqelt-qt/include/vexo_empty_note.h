#pragma once
#include <QLabel>

class QAbstractScrollArea;

// A short grey sentence in the middle of a list's empty area ("This folder is
// empty."): an empty list then reads as empty, not as one still loading or
// broken. It sits on the list's viewport and lets every mouse event through
// to the list (its menu, its drops).
class VexoEmptyNote : public QLabel {
    Q_OBJECT
public:
    explicit VexoEmptyNote(QAbstractScrollArea* view);

    // Shows `text` (plain text), or hides the note when it is empty.
    void showText(const QString& text);
};
