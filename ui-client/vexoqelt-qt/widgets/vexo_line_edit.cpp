#include "vexo_line_edit.h"

#include <QEvent>
#include <QVariant>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

#include "library_services.h"

namespace {

// The colour of a field's hint ("Optional", "No limit"): the grey the
// style sheet gives disabled text, well apart from the typed text's.
const QColor kPlaceholderColour(0xB4, 0xBE, 0xC8);

}  // namespace

VexoLineEdit::VexoLineEdit(QWidget* parent)
    : QWidget(parent)
{
    m_pre_label = new QLabel(this);
    m_edit = new QLineEdit(this);
    m_post_label = new QLabel(this);
    m_edit->setProperty("error", false);
    m_edit->setMinimumHeight(vexo::scaled(24));
    m_edit->setStyleSheet(vexo::componentStyleSheet("component.lineedit"));
    // The style sheet's text colour also becomes the hint's, so a hint read
    // as a value that was filled in. Each time the style sheet sets the
    // field's palette (at polish, on enabling, on the error look) the hint
    // gets its own colour back.
    m_edit->installEventFilter(this);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(vexo::scaled(6));
    m_layout->addWidget(m_pre_label);
    m_layout->addWidget(m_edit, 1);
    m_layout->addWidget(m_post_label);
}

QString VexoLineEdit::getEditText() const
{
    return m_edit->text();
}

void VexoLineEdit::setMargins(int left, int top, int right, int bottom)
{
    m_layout->setContentsMargins(left, top, right, bottom);
}

void VexoLineEdit::setSpacing(int spacing)
{
    m_layout->setSpacing(spacing);
}

void VexoLineEdit::setValidator(std::function<bool(const QString&)> validator)
{
    m_validator = std::move(validator);
}

bool VexoLineEdit::validate() const
{
    return m_validator ? m_validator(m_edit->text()) : true;
}

void VexoLineEdit::setError(bool error)
{
    m_edit->setProperty("error", error);
    // A dynamic property does not restyle by itself: polish again so the
    // look changes at once.
    m_edit->style()->unpolish(m_edit);
    m_edit->style()->polish(m_edit);
    m_edit->update();
}

bool VexoLineEdit::hasError() const
{
    return m_edit->property("error").toBool();
}

bool VexoLineEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && (event->type() == QEvent::PaletteChange || event->type() == QEvent::Polish)) {
        QPalette palette = m_edit->palette();
        bool changed = false;
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            if (palette.color(group, QPalette::PlaceholderText) != kPlaceholderColour) {
                palette.setColor(group, QPalette::PlaceholderText, kPlaceholderColour);
                changed = true;
            }
        }
        if (changed)
            m_edit->setPalette(palette);  // the next PaletteChange finds the colour set
    }
    return QWidget::eventFilter(watched, event);
}
