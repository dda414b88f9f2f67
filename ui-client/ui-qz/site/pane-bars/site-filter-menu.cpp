/*
 * Builds a filter panel (keyword, modification-day range, size comparison) and copies it to and
 * from a shared SiteFileFilter. Apply reads every control into the filter and emits
 * sigFileFilterChanged. Reset clears the controls and then applies, so no old value stays in
 * force. showEvent loads the filter back into the controls, so the panel shows what is in force.
 * Day bounds are held as seconds since the epoch, with 0 meaning no bound. The constructor ends
 * with a reset, so the filter starts empty and one change signal goes out at once.
 */
#include "site-filter-menu.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegExpValidator>
#include <QVBoxLayout>

#include "dpi_info.h"
#include "str_table.h"
#include "style_manager.h"
#include "vexo_button.h"
#include "vexo_combo_box.h"
#include "vexo_date_selector.h"
#include "vexo_filter_menu_layout.h"
#include "vexo_line_edit.h"

namespace {

// Multiplies by the DPI factor and truncates, e.g. 28 at a factor of 1.5 gives 42.
int scaled(int pixels) { return static_cast<int>(pixels * DPIinfo::getInstance()->getDPI()); }

QLabel* caption(int id)
{
    auto* label = new QLabel(StrTable::LoadStr(id) + QLatin1Char(':'));
    label->setFixedHeight(scaled(24));
    return label;
}

// A selector's day as a bound, at the given local time of that day; 0 (no
// bound) when it shows no day. The end of a day is its own 23:59:59, not
// midnight plus 86399 s, which on a daylight-saving day is an hour off.
uint32_t boundOf(const VexoDateSelector* selector, const QTime& at)
{
    // A selector with no data, or with data that is not a valid date, yields 0.
    const QVariant data = selector->currentData();
    const QDate day = data.toDate();
    if (!data.isValid() || !day.isValid())
        return 0;
    // The QDateTime is in local time, so the bound is that local moment of the chosen day.
    const qint64 secs = QDateTime(day, at).toSecsSinceEpoch();
    // A day before the epoch or beyond what 32 bits hold also gives 0, and such a day is treated
    // as no bound.
    return secs <= 0 || secs > qint64(UINT32_MAX) ? 0 : static_cast<uint32_t>(secs);
}

void loadBound(VexoDateSelector* selector, uint32_t bound)
{
    // The reverse of boundOf: the day shown is the local day that holds the stored second.
    if (bound == 0)
        selector->clearDate();
    else
        selector->dateSelect(QDateTime::fromSecsSinceEpoch(bound).date());
}

}  // namespace

SiteFilterMenu::SiteFilterMenu(SiteFileFilter* filter, QWidget* parent) : VexoMenu(parent), m_filter(filter)
{
    m_keyword_label = caption(StrTable::filter_keyword);
    m_keyword_edit = new VexoLineEdit();
    m_keyword_edit->getPreLabel()->hide();
    m_keyword_edit->getPostLabel()->hide();
    m_keyword_edit->getLineEdit()->setFixedHeight(scaled(28));

    m_date_label = caption(StrTable::modify_time);
    m_from_date = new VexoDateSelector(StrTable::LoadStr(StrTable::filter_from));
    m_to_date = new VexoDateSelector(StrTable::LoadStr(StrTable::filter_to));
    m_date_h_layout = new QHBoxLayout();
    m_date_h_layout->setSpacing(8);
    m_date_h_layout->setContentsMargins(0, 0, 0, 0);
    m_date_h_layout->addWidget(m_from_date, 4);
    m_date_h_layout->addWidget(m_to_date, 4);

    m_size_label = caption(StrTable::filter_size);
    m_size_combobox = new VexoComboBox();
    m_size_combobox->setFixedHeight(scaled(28));
    // The item data are the enum values, and showEvent selects the item by using sfa as an index.
    // The item order must therefore match the enum values.
    m_size_combobox->addItem(StrTable::LoadStr(StrTable::filter_size_any), int(SiteFileFilter::SIZE_NONE));
    m_size_combobox->addItem(StrTable::LoadStr(StrTable::filter_size_equal), int(SiteFileFilter::SIZE_EQUAL));
    m_size_combobox->addItem(StrTable::LoadStr(StrTable::filter_size_smaller), int(SiteFileFilter::SIZE_SMALLER));
    m_size_combobox->addItem(StrTable::LoadStr(StrTable::filter_size_larger), int(SiteFileFilter::SIZE_LARGER));
    m_size_edit = new VexoLineEdit();
    // Only digits followed by one k, m or g in either case are accepted, such as "512k".
    m_size_edit->getLineEdit()->setValidator(
        new QRegExpValidator(QRegExp(QStringLiteral("[0-9]+[mMgGkK]")), m_size_edit->getLineEdit()));
    m_size_edit->getPreLabel()->hide();
    m_size_edit->getPostLabel()->hide();
    // The size field stays off until a comparison other than "any" is picked
    // (slotSizeComboChanged).
    m_size_edit->getLineEdit()->setEnabled(false);
    m_size_edit->setFixedHeight(scaled(28));
    m_size_h_layout = new QHBoxLayout();
    m_size_h_layout->setSpacing(8);
    m_size_h_layout->setContentsMargins(0, 0, 0, 0);
    m_size_h_layout->addWidget(m_size_combobox, 1);
    m_size_h_layout->addWidget(m_size_edit, 1);

    m_apply_btn = new VexoButton(StrTable::LoadStr(StrTable::button_search), 0);
    m_reset_btn = new VexoButton(StrTable::LoadStr(StrTable::button_reset), 1);
    const VexoFilterMenuLayout layout = layOutFilterMenu(this, m_apply_btn, m_reset_btn,
                                                         {{m_keyword_label, m_keyword_edit, nullptr, 12},
                                                          {m_date_label, nullptr, m_date_h_layout, 12},
                                                          {m_size_label, nullptr, m_size_h_layout, 16}});
    m_btn_h_layout = layout.buttons;
    m_main_v_layout = layout.column;

    connect(m_apply_btn, &VexoButton::clicked, this, &SiteFilterMenu::slotApplyStatus);
    connect(m_reset_btn, &VexoButton::clicked, this, &SiteFilterMenu::slotClearStatus);
    // Return in the keyword field applies the filter, just like the search button.
    connect(m_keyword_edit->getLineEdit(), &QLineEdit::returnPressed, this, &SiteFilterMenu::slotApplyStatus);
    connect(m_size_combobox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SiteFilterMenu::slotSizeComboChanged);

    // Starts the panel and the filter from the cleared state.
    slotClearStatus();
}

void SiteFilterMenu::slotApplyStatus()
{
    m_filter->keyword = m_keyword_edit->getEditText();
    // A selector that shows no day is no bound: "Reset" must not leave the
    // old bounds in force behind an empty panel.
    m_filter->mtime_from = boundOf(m_from_date, QTime(0, 0));
    m_filter->mtime_to = boundOf(m_to_date, QTime(23, 59, 59));
    m_filter->sfa = static_cast<SiteFileFilter::SizeFilterAction>(m_size_combobox->currentData().toInt());
    const QString size = m_size_edit->getLineEdit()->text();
    // An empty size field forces SIZE_NONE whatever the combo shows, so a comparison is never in
    // force without a value.
    if (size.isEmpty()) {
        m_filter->sfa = SiteFileFilter::SIZE_NONE;
        m_filter->size.clear();
    } else {
        m_filter->size = size;
    }
    emit sigFileFilterChanged();
}

void SiteFilterMenu::slotClearStatus()
{
    m_keyword_edit->getLineEdit()->clear();
    m_from_date->clearDate();
    m_to_date->clearDate();
    m_size_combobox->setCurrentIndex(0);
    m_size_edit->getLineEdit()->clear();
    // Applying after clearing writes the empty state into the filter and announces it.
    slotApplyStatus();
}

void SiteFilterMenu::slotSizeComboChanged()
{
    QLineEdit* edit = m_size_edit->getLineEdit();
    // Index 0 is "any", which has no value: its text is cleared so a later apply sees no size.
    if (m_size_combobox->currentIndex() == 0) {
        edit->clear();
        edit->setEnabled(false);
    } else {
        edit->setEnabled(true);
    }
}

void SiteFilterMenu::showEvent(QShowEvent* event)
{
    VexoMenu::showEvent(event);
    m_keyword_edit->getLineEdit()->setText(m_filter->keyword);
    // A bound of 0 clears its selector, so the panel never shows a day that
    // is not in force.
    loadBound(m_from_date, m_filter->mtime_from);
    loadBound(m_to_date, m_filter->mtime_to);
    // The text is set before the index: if the index then moves to 0, the change clears the text
    // again.
    m_size_edit->getLineEdit()->setText(m_filter->size);
    const int sfa = int(m_filter->sfa);
    // An sfa outside the combo's range falls back to "any".
    m_size_combobox->setCurrentIndex(sfa >= 0 && sfa < m_size_combobox->count() ? sfa : 0);
    // Called directly because setCurrentIndex emits nothing when the index does not change.
    slotSizeComboChanged();
    activateWindow();
}
