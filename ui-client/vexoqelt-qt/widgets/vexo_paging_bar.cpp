#include "vexo_paging_bar.h"

#include <QFontMetrics>
#include <QVariant>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "library_services.h"

namespace {
constexpr int kPagesShown = 5;  // page numbers shown at once; also the jump of "5 pages"
}

VexoPagingModel::VexoPagingModel(int row_limit, QObject* parent)
    : QObject(parent), m_row_limit(row_limit > 0 ? row_limit : 1)
{
}

void VexoPagingModel::setNowPage(int page)
{
    page = qMax(1, page);
    if (page == m_now_page)
        return;
    m_now_page = page;
    emit sigNowPageChanged(page);
}

VexoPagingBar::VexoPagingBar(VexoPagingModel* model, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    auto make_tool = [this](QStyle::StandardPixmap icon, const QString& tip) {
        auto* button = new QToolButton(this);
        button->setIcon(style()->standardIcon(icon));
        button->setToolTip(tip);
        button->setAutoRaise(true);
        button->setFixedSize(vexo::scaled(24), vexo::scaled(24));
        return button;
    };
    m_first = make_tool(QStyle::SP_MediaSkipBackward, vexo::componentString("first_page", "First Page"));
    m_prev5 = make_tool(QStyle::SP_MediaSeekBackward, vexo::componentString("prev_5_pages", "Previous 5 pages"));
    m_next5 = make_tool(QStyle::SP_MediaSeekForward, vexo::componentString("next_5_pages", "Next 5 pages"));
    m_last = make_tool(QStyle::SP_MediaSkipForward, vexo::componentString("last_page", "Last Page"));
    m_refresh = make_tool(QStyle::SP_BrowserReload, vexo::componentString("refresh", "Refresh"));
    m_first->setObjectName(QStringLiteral("paging_first"));
    m_prev5->setObjectName(QStringLiteral("paging_prev5"));
    m_next5->setObjectName(QStringLiteral("paging_next5"));
    m_last->setObjectName(QStringLiteral("paging_last"));
    m_refresh->setObjectName(QStringLiteral("paging_refresh"));

    m_page_layout = new QHBoxLayout;
    m_page_layout->setContentsMargins(0, 0, 0, 0);
    m_page_layout->setSpacing(vexo::scaled(2));
    for (int i = 0; i < kPagesShown; ++i) {
        auto* button = new QPushButton(this);
        button->setCheckable(true);
        button->setFlat(true);
        button->setAutoDefault(false);
        button->setMinimumSize(vexo::scaled(24), vexo::scaled(24));
        connect(button, &QPushButton::clicked, this, [this, button] {
            choosePage(button->property("page").toInt());
        });
        m_page_buttons.append(button);
        m_page_layout->addWidget(button);
    }
    m_footer_box = new QWidget(this);
    m_footer_layout = new QHBoxLayout(m_footer_box);
    m_footer_layout->setContentsMargins(0, 0, 0, 0);
    m_footer_layout->setSpacing(vexo::scaled(8));

    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(vexo::componentStyleSheet("component.paging_bar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(vexo::scaled(8), vexo::scaled(4), vexo::scaled(8), vexo::scaled(4));
    layout->setSpacing(vexo::scaled(4));
    m_controls_layout = new QHBoxLayout;
    m_controls_layout->setContentsMargins(0, 0, 0, 0);
    m_controls_layout->setSpacing(vexo::scaled(4));
    m_controls_layout->addWidget(m_first);
    m_controls_layout->addWidget(m_prev5);
    m_controls_layout->addLayout(m_page_layout);
    m_controls_layout->addWidget(m_next5);
    m_controls_layout->addWidget(m_last);
    m_controls_layout->addWidget(m_refresh);
    m_first_line = new QHBoxLayout;
    m_first_line->setSpacing(vexo::scaled(4));
    m_first_line->addLayout(m_controls_layout);
    m_first_line->addStretch(1);
    m_first_line->addWidget(m_footer_box);
    // Empty (no height, no spacing above it) while the footer fits the first line.
    m_second_line = new QHBoxLayout;
    m_second_line->addStretch(1);
    layout->addLayout(m_first_line);
    layout->addLayout(m_second_line);

    connect(m_first, &QToolButton::clicked, this, [this] { choosePage(1); });
    connect(m_prev5, &QToolButton::clicked, this, [this] { choosePage(m_model->nowPage() - kPagesShown); });
    connect(m_next5, &QToolButton::clicked, this, [this] { choosePage(m_model->nowPage() + kPagesShown); });
    connect(m_last, &QToolButton::clicked, this, [this] { choosePage(pageCount()); });
    connect(m_refresh, &QToolButton::clicked, this, &VexoPagingBar::sigRefresh);
    if (m_model)
        connect(m_model, &VexoPagingModel::sigNowPageChanged, this, &VexoPagingBar::refreshButtons);
    refreshButtons();
}

int VexoPagingBar::pageCount() const
{
    if (!m_model || m_item_count <= 0)
        return 1;
    const int limit = m_model->rowLimit();
    return m_item_count / limit + (m_item_count % limit ? 1 : 0);
}

void VexoPagingBar::reset()
{
    m_item_count = 0;
    if (m_model)
        m_model->setNowPage(1);
    refreshButtons();
}

void VexoPagingBar::setItemCount(int count)
{
    m_item_count = qMax(0, count);
    if (m_model && m_model->nowPage() > pageCount())
        m_model->setNowPage(pageCount());
    refreshButtons();
}

void VexoPagingBar::choosePage(int page)
{
    if (!m_model)
        return;
    page = qBound(1, page, pageCount());
    if (page == m_model->nowPage()) {
        refreshButtons();  // a click on the current page only re-checks its button
        return;
    }
    m_model->setNowPage(page);
    refreshButtons();
    emit sigPageChanged();
}

QList<int> VexoPagingBar::shownPages() const
{
    QList<int> pages;
    for (QPushButton* button : m_page_buttons) {
        if (!button->isHidden())
            pages.append(button->property("page").toInt());
    }
    return pages;
}

QPushButton* VexoPagingBar::pageButton(int page) const
{
    for (QPushButton* button : m_page_buttons) {
        if (!button->isHidden() && button->property("page").toInt() == page)
            return button;
    }
    return nullptr;
}

void VexoPagingBar::refreshButtons()
{
    const int count = pageCount();
    const int now = m_model ? qBound(1, m_model->nowPage(), count) : 1;
    // Pages are shown in groups of five: 1-5, 6-10, ...
    const int group_start = ((now - 1) / kPagesShown) * kPagesShown + 1;
    for (int i = 0; i < m_page_buttons.size(); ++i) {
        QPushButton* button = m_page_buttons[i];
        const int page = group_start + i;
        button->setProperty("page", page);
        // As the language writes numbers, as every other count ("1.000").
        button->setText(QLocale().toString(page));
        button->setChecked(page == now);
        button->setHidden(page > count);
    }
    m_first->setEnabled(now > 1);
    m_prev5->setEnabled(now > 1);
    m_next5->setEnabled(now < count);
    m_last->setEnabled(now < count);
}

// The footer's cells, as many as wanted. Those already there keep their
// place and only change text, so the footer does not blink each time a
// figure changes; a new cell shows at once, not on the event loop's next
// turn as a widget added to a shown layout otherwise does.
const QList<QLabel*>& VexoPagingBar::footerCells(int count)
{
    while (m_footer_labels.size() > count)
        delete m_footer_labels.takeLast();
    while (m_footer_labels.size() < count) {
        auto* label = new QLabel(m_footer_box);
        label->setTextFormat(Qt::PlainText);
        m_footer_layout->addWidget(label);
        label->show();
        m_footer_labels.append(label);
    }
    return m_footer_labels;
}

void VexoPagingBar::setFooterText(const QString& text)
{
    QLabel* label = footerCells(1).first();
    m_footer_texts = QStringList{text};
    m_footer_widths = QList<int>{0};
    label->setText(text);
    label->setToolTip(QString());
    label->setMinimumWidth(0);
    label->setMaximumWidth(QWIDGETSIZE_MAX);
    fitFooter();
}

void VexoPagingBar::setFooterInfos(const std::vector<PagingFooterInfo>& infos)
{
    const QList<QLabel*>& cells = footerCells(static_cast<int>(infos.size()));
    m_footer_texts.clear();
    m_footer_widths.clear();
    for (size_t i = 0; i < infos.size(); ++i) {
        const PagingFooterInfo& info = infos[i];
        QLabel* label = cells[static_cast<int>(i)];
        label->setText(info.text);
        label->setToolTip(QString());
        int width = info.width > 0 ? vexo::scaled(info.width) : 0;
        if (!info.widest.isEmpty()) {
            label->ensurePolished();
            const QFontMetrics metrics = label->fontMetrics();
            const int margins = label->contentsMargins().left() + label->contentsMargins().right();
            width = std::max({width, metrics.horizontalAdvance(info.widest) + margins,
                              metrics.horizontalAdvance(info.text) + margins});
        }
        if (width > 0) {
            label->setFixedWidth(width);
        } else {
            label->setMinimumWidth(0);
            label->setMaximumWidth(QWIDGETSIZE_MAX);
        }
        m_footer_texts.append(info.text);
        m_footer_widths.append(width);
    }
    fitFooter();
}

// The cells take their new widths now, not on the event loop's next turn:
// until then a cell that grew would show its new text cut.
void VexoPagingBar::fitFooter()
{
    placeFooter();
    // The cells' box first, so that the bar lays out with its new size.
    m_footer_layout->activate();
    m_footer_box->updateGeometry();
    if (layout())
        layout()->activate();
}

bool VexoPagingBar::footerWrapped() const
{
    return m_second_line->indexOf(m_footer_box) >= 0;
}

void VexoPagingBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeFooter();
}

void VexoPagingBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    placeFooter();
}

// Puts the footer where it fits at the bar's width: beside the page buttons,
// else on a line of its own, and there shrinks its cells to the line (the
// text elided, whole in the tool tip) when even that line is too narrow. A
// bar not yet shown has no width of its own yet: its cells stay whole.
void VexoPagingBar::placeFooter()
{
    const int count = m_footer_labels.size();
    const QMargins margins = layout()->contentsMargins();
    const int room = width() - margins.left() - margins.right();
    const int gaps = count > 1 ? m_footer_layout->spacing() * (count - 1) : 0;
    // The width each cell takes when there is room.
    QList<int> own;
    int wanted = gaps;
    for (int i = 0; i < count; ++i) {
        const QLabel* label = m_footer_labels[i];
        const int fixed = m_footer_widths.value(i);
        own.append(fixed > 0 ? fixed
                             : label->fontMetrics().horizontalAdvance(m_footer_texts.value(i)) +
                                   label->contentsMargins().left() + label->contentsMargins().right());
        wanted += own.last();
    }
    const bool wrap =
        isVisible() && count > 0 && m_controls_layout->sizeHint().width() + m_first_line->spacing() + wanted > room;
    if (wrap != footerWrapped()) {
        (wrap ? m_first_line : m_second_line)->removeWidget(m_footer_box);
        (wrap ? m_second_line : m_first_line)->addWidget(m_footer_box);
    }

    // On a line too narrow for them all, each cell gets its share of the
    // line in proportion to its own width.
    const bool squeeze = wrap && wanted > room;
    for (int i = 0; i < count; ++i) {
        QLabel* label = m_footer_labels[i];
        const QString text = m_footer_texts.value(i);
        QString shown = text;
        if (squeeze) {
            const int share = std::max(1, static_cast<int>(static_cast<long long>(own[i]) * std::max(0, room - gaps) /
                                                           std::max(1, wanted - gaps)));
            label->setFixedWidth(share);
            const int inner = share - label->contentsMargins().left() - label->contentsMargins().right();
            shown = label->fontMetrics().elidedText(text, Qt::ElideRight, std::max(0, inner));
        } else if (m_footer_widths.value(i) > 0) {
            label->setFixedWidth(m_footer_widths.value(i));
        } else {
            label->setMinimumWidth(0);
            label->setMaximumWidth(QWIDGETSIZE_MAX);
        }
        if (label->text() != shown)
            label->setText(shown);
        label->setToolTip(shown == text ? QString() : text);
    }
}

void VexoPagingBar::setRefreshButtonHidden(bool hidden)
{
    m_refresh->setHidden(hidden);
}
