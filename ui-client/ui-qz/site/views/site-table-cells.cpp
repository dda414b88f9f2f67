/*
 * Shared parts of the site views' entry widgets: DPI scaling of pixel sizes, tooltip text,
 * style-sheet painting, and the selected and cut looks that both views put on pooled widgets.
 * SiteEntryWidget keeps an icon label, a text label and the entry; setInfo and setName store the
 * change and call the subclass's updateLayout. SiteTableIconWidget is the table's name cell, which
 * elides the name in the middle to the label's width on each resize of label or cell.
 * SiteTableItemWidget is a plain-text cell used for the size, type and time columns.
 */
#include "site-table-cells.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>

#include <cmath>

#include "dpi_info.h"
#include "file-type-icon.h"
#include "site-display.h"
#include "str_table.h"
#include "tool_tip.h"

int scaledPixels(int base)
{
    // Truncates toward zero: 100 at a factor of 1.25 gives 125, 15 at 1.5 gives 22.
    return static_cast<int>(std::trunc(base * DPIinfo::getInstance()->getDPI()));
}

QString siteEntryToolTipText(const SiteFileInfo& info)
{
    QStringList lines;
    lines << StrTable::LoadStr(StrTable::file_name) + QStringLiteral(": ") + info.name;
    // Entries without a time get only the name line; folders also skip the size line.
    if (!info.mtime.isNull()) {
        if (!info.is_dir)
            lines << StrTable::LoadStr(StrTable::filter_size) + QStringLiteral(": ") +
                         getHumanReadableSize(static_cast<double>(info.size));
        lines << StrTable::LoadStr(StrTable::modify_time) + QStringLiteral(": ") +
                     getHumanReadableTime(static_cast<unsigned int>(info.mtime.toSecsSinceEpoch()));
    }
    return lines.join(QLatin1Char('\n'));
}

void paintStyled(QWidget* widget)
{
    QStyleOption option(1, QStyleOption::SO_Default);
    option.initFrom(widget);
    QPainter painter(widget);
    // Draws PE_Widget so a style sheet's background and border show on a plain QWidget subclass.
    widget->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, widget);
}

void setSelectedLook(QWidget* widget, bool selected)
{
    // Returns early when the property already has the value, sparing the repolish below.
    if (!widget || widget->property("selected").toBool() == selected)
        return;
    widget->setProperty("selected", selected);
    // Style sheets read properties when a widget is polished: the texts
    // are polished again to take the rule for the new value.
    for (QLabel* label : widget->findChildren<QLabel*>()) {
        label->style()->unpolish(label);
        label->style()->polish(label);
        label->update();
    }
}

void setCutLook(QWidget* widget, bool cut)
{
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    // Widgets never marked cut get no effect; once made, the effect stays and is set back to full
    // opacity.
    if (!effect && !cut)
        return;
    if (!effect) {
        effect = new QGraphicsOpacityEffect(nullptr);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(cut ? 0.5 : 1.0);
}

SiteEntryWidget::SiteEntryWidget(const SiteFileInfo& info, QWidget* parent)
    : QWidget(parent), m_icon(new QLabel(this)), m_label(new QLabel(this)), m_info(info)
{
    // Names come from the listing and are shown as plain text, never as markup.
    m_label->setTextFormat(Qt::PlainText);
}

QString SiteEntryWidget::shownText() const { return m_label->text(); }

void SiteEntryWidget::setInfo(const SiteFileInfo& info)
{
    m_info = info;
    updateLayout();
}

void SiteEntryWidget::setName(const QString& name)
{
    m_info.name = name;
    updateLayout();
}

void SiteEntryWidget::paintEvent(QPaintEvent*) { paintStyled(this); }

SiteTableIconWidget::SiteTableIconWidget(const SiteFileInfo& info, QWidget* parent) : SiteEntryWidget(info, parent)
{
    m_main_h_layout = new QHBoxLayout(this);
    m_main_h_layout->setContentsMargins(0, 0, 0, 0);
    m_main_h_layout->setSpacing(scaledPixels(4));
    m_main_h_layout->addSpacing(scaledPixels(8));
    m_icon->setFixedSize(scaledPixels(16), scaledPixels(16));
    m_main_h_layout->addWidget(m_icon);
    // A width of 1 lets the layout shrink the label below its text, so elideText shortens the name
    // instead of the cell growing.
    m_label->setMinimumWidth(1);
    // The label gets its width from the layout after the cell's own resize.
    m_label->installEventFilter(this);
    m_main_h_layout->addWidget(m_label, 1);
    updateLayout();
}

SiteTableIconWidget::~SiteTableIconWidget() = default;

void SiteTableIconWidget::updateLayout()
{
    QString type;
    QPixmap pixmap;
    getFileTypeIcon(m_info.name, m_info.is_dir, false, false, type, pixmap);
    m_icon->setPixmap(pixmap);
    m_type = type;
    elideText();
    setToolTip(getHtmlEscapedStringForToolTip(siteEntryToolTipText(m_info)));
}

void SiteTableIconWidget::elideText()
{
    // Elides in the middle so both the start and the end of the name, such as its extension, stay
    // in sight.
    m_label->setText(m_label->fontMetrics().elidedText(m_info.name, Qt::ElideMiddle, m_label->width()));
}

bool SiteTableIconWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_label && event->type() == QEvent::Resize)
        elideText();
    return QWidget::eventFilter(watched, event);
}

void SiteTableIconWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    elideText();
}

SiteTableItemWidget::SiteTableItemWidget(const QString& text, QWidget* parent) : QWidget(parent)
{
    m_main_h_layout = new QHBoxLayout(this);
    m_main_h_layout->setContentsMargins(0, 0, 0, 0);
    setContentsMargins(0, 0, 0, 0);
    m_text = new QLabel(text, this);
    // Type texts come from the listed name: never read them as markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setContentsMargins(0, 0, 0, 0);
    m_main_h_layout->addSpacing(scaledPixels(8));
    m_main_h_layout->addWidget(m_text);
    m_main_h_layout->addStretch();
}

SiteTableItemWidget::~SiteTableItemWidget() = default;

void SiteTableItemWidget::setText(const QString& text)
{
    if (m_text->text() == text)
        return;
    m_text->setText(text);
    // A pooled cell moves to another row with a longer text: lay it out now,
    // or a paint before the layout's own pass cuts the text.
    m_main_h_layout->invalidate();
    m_main_h_layout->activate();
}
QString SiteTableItemWidget::text() const { return m_text->text(); }

void SiteTableItemWidget::paintEvent(QPaintEvent*) { paintStyled(this); }
