/*
 * Builds the filter panel that drops from the Log window's filter bar, and the table of log type
 * names its type choice shows. "Filter" or Enter in the keyword field reads the keyword, both date
 * selectors and the chosen type into the shared LogFilter and emits sigLogFilterChanged; "Reset"
 * empties the widgets first and then applies them the same way. Each time the panel opens,
 * showEvent copies the filter back into the widgets, since the filter bar can change the keyword
 * while the panel is closed. setValidTypes() stores each type as its item's data, and that data is
 * what applying reads.
 */
#include "log-filter-menu.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "db-util.h"
#include "dpi_info.h"
#include "misc-log-text.h"
#include "str_table.h"
#include "style_manager.h"
#include "vexo_button.h"
#include "vexo_combo_box.h"
#include "vexo_date_selector.h"
#include "vexo_filter_menu_layout.h"
#include "vexo_line_edit.h"

namespace {

int scaled(int pixels)
{
    // Truncates rather than rounds: 28 at a factor of 1.3 gives 36.4, which becomes 36.
    return static_cast<int>(pixels * DPIinfo::getInstance()->getDPI());
}

QLabel* captionLabel(int id)
{
    return vexoFilterMenuCaption(StrTable::LoadStr(id));
}

}  // namespace

const std::vector<QString>& logTypeNames()
{
    // Built once, on the first call; the table has LOG_MAX entries, and any type not set below
    // stays an empty string.
    static const std::vector<QString> names = [] {
        std::vector<QString> table(LOG_MAX);
        table[0] = StrTable::LoadStr(StrTable::log_filter_all);
        table[LOG_LOGIN] = StrTable::LoadStr(StrTable::log_filter_login);
        table[LOG_RENAME] = StrTable::LoadStr(StrTable::action_rename);
        table[LOG_COPY] = StrTable::LoadStr(StrTable::action_copy);
        table[LOG_REMOVE] = StrTable::LoadStr(StrTable::action_remove);
        table[LOG_MKDIR] = StrTable::LoadStr(StrTable::action_create_folder);
        table[LOG_UPLOAD] = StrTable::LoadStr(StrTable::log_filter_upload);
        table[LOG_DOWNLOAD] = StrTable::LoadStr(StrTable::log_filter_download);
        table[LOG_MOVE] = StrTable::LoadStr(StrTable::log_filter_move);
        return table;  // 8 to 16 and the connection rows (the logins' own) have no name of their own
    }();
    return names;
}

LogFilterMenu::LogFilterMenu(LogFilter* filter, QWidget* parent) : VexoMenu(parent), m_filter(filter)
{
    m_keyword_label = captionLabel(StrTable::filter_keyword);
    m_keyword_edit = new VexoLineEdit(nullptr);
    m_keyword_edit->getPreLabel()->hide();
    m_keyword_edit->getPostLabel()->hide();
    m_keyword_edit->getLineEdit()->setFixedHeight(scaled(28));

    m_date_label = captionLabel(StrTable::modify_time);
    m_from_date = new VexoDateSelector(StrTable::LoadStr(StrTable::filter_from), nullptr);
    m_to_date = new VexoDateSelector(StrTable::LoadStr(StrTable::filter_to), nullptr);
    m_date_h_layout = vexoFilterMenuHalves(m_from_date, m_to_date);

    m_type_label = captionLabel(StrTable::file_type);
    m_type_combobox = new VexoComboBox(nullptr);
    m_type_combobox->setFixedHeight(scaled(28));

    m_apply_btn = new VexoButton(StrTable::LoadStr(StrTable::button_search), 0);
    m_reset_btn = new VexoButton(StrTable::LoadStr(StrTable::button_reset), 1);
    const VexoFilterMenuLayout layout = layOutFilterMenu(this, m_apply_btn, m_reset_btn,
                                                         {{m_keyword_label, m_keyword_edit, nullptr, 12},
                                                          {m_date_label, nullptr, m_date_h_layout, 12},
                                                          {m_type_label, m_type_combobox, nullptr, 12}});
    m_btn_h_layout = layout.buttons;
    m_main_v_layout = layout.column;

    connect(m_apply_btn, &QPushButton::clicked, this, &LogFilterMenu::slotApplyStatus);
    connect(m_reset_btn, &QPushButton::clicked, this, &LogFilterMenu::slotClearStatus);
    // Enter in the keyword field applies the whole panel, dates and type included, just as the
    // button does.
    connect(m_keyword_edit->getLineEdit(), &QLineEdit::returnPressed, this, &LogFilterMenu::slotApplyStatus);

    // Nobody listens yet: this only writes the empty state into the filter.
    slotClearStatus();
}

LogFilterMenu::~LogFilterMenu() = default;

void LogFilterMenu::setValidTypes(const std::vector<int>& types)
{
    const std::vector<QString>& names = logTypeNames();
    m_type_combobox->clear();
    // Item data 0 stands for "All Events", which slotApplyStatus() turns into an empty type list.
    m_type_combobox->addItem(StrTable::LoadStr(StrTable::log_filter_all), 0);
    for (int type : types) {
        // Skipping 0 and anything at or above LOG_MAX keeps the index into names in range; a type
        // given twice is listed twice.
        if (type <= 0 || type >= LOG_MAX)
            continue;  // no such log type
        m_type_combobox->addItem(names[static_cast<size_t>(type)], type);
    }
    // The choice returns to "All Events" on every call; LogPage calls this right after clearing
    // the filter, so panel and filter agree.
    m_type_combobox->setCurrentIndex(0);
}

void LogFilterMenu::showEvent(QShowEvent* event)
{
    VexoMenu::showEvent(event);
    // The filter bar writes the keyword straight into the filter, so the field is refreshed from
    // it on every opening.
    m_keyword_edit->getLineEdit()->setText(m_filter->keyword);
    // A bound of 0 clears its selector: a date left from an earlier opening
    // would show a range the filter no longer has, and the next "Filter"
    // would bring it back unasked.
    if (m_filter->date_from != 0)
        m_from_date->dateSelect(logDayOfStart(m_filter->date_from));
    else
        m_from_date->clearDate();
    if (m_filter->date_to != 0)
        m_to_date->dateSelect(logDayOfEnd(m_filter->date_to));
    else
        m_to_date->clearDate();
    activateWindow();
}

void LogFilterMenu::slotApplyStatus()
{
    m_filter->keyword = m_keyword_edit->getLineEdit()->text();
    // An empty selector means no bound: keeping the old one would leave a
    // range in force that the panel no longer shows.
    const QDate from = m_from_date->currentData(Qt::UserRole).toDate();
    // The end bound is the start of the day after the chosen one, so choosing the same day in both
    // selectors covers exactly that one whole day.
    m_filter->date_from = from.isValid() ? logDayStart(from) : 0;
    const QDate to = m_to_date->currentData(Qt::UserRole).toDate();
    m_filter->date_to = to.isValid() ? logDayEnd(to) : 0;
    m_filter->type.clear();
    // The index is -1 while the choice is empty, before setValidTypes() has run; that case counts
    // as "All Events".
    const int type = m_type_combobox->currentIndex() < 0 ? 0 : m_type_combobox->currentData(Qt::UserRole).toInt();
    // A login's refusal, a lost site and a login again belong with the logins.
    if (type == LOG_LOGIN)
        m_filter->type = connectionLogTypes();
    else if (type != 0)
        m_filter->type.push_back(type);
    // Emitted even when nothing changed; LogPage then sends the current view back to page 1.
    emit sigLogFilterChanged();
}

void LogFilterMenu::slotClearStatus()
{
    m_keyword_edit->getLineEdit()->clear();
    m_from_date->clearDate();
    m_to_date->clearDate();
    m_type_combobox->setCurrentIndex(0);
    // The cleared widgets read back as an empty keyword, no date bounds and type 0, so the filter
    // is emptied and the signal still fires.
    slotApplyStatus();
}
