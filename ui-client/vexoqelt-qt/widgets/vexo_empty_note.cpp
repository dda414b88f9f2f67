/*
 * Puts a word-wrapped, plain-text note near the top of a scroll area's viewport and passes mouse
 * events through to the view beneath; showText sets the note and shows it only while its text is
 * not empty.
 */
#include "vexo_empty_note.h"

#include <QAbstractScrollArea>
#include <QVBoxLayout>

#include "library_services.h"

VexoEmptyNote::VexoEmptyNote(QAbstractScrollArea* view) : QLabel(view->viewport())
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setWordWrap(true);
    setStyleSheet(vexo::componentStyleSheet("component.empty_note"));
    // Over the upper part of the area, where the first rows would be.
    auto* layout = new QVBoxLayout(view->viewport());
    const int margin = vexo::scaled(24);
    layout->setContentsMargins(margin, vexo::scaled(48), margin, margin);
    layout->addWidget(this);
    layout->addStretch(1);
    hide();
}

void VexoEmptyNote::showText(const QString& text)
{
    if (text != this->text())
        setText(text);
    // An empty text hides the note; any other text shows it.
    setVisible(!text.isEmpty());
}
