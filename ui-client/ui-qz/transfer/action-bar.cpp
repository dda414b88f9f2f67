/*
 * Builds a strip of seven DPI-scaled icon buttons with a separator after the third, and reports
 * clicks to the global hub as the button's ButtonAction index. The enable state comes back the
 * other way: queue views send a map through the hub, and slotUpdateActionBarButton applies it. The
 * two tables in the anonymous namespace are read by index in initialize, so their entries must
 * follow the enum order.
 */
#include "action-bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalMapper>

#include "dpi_info.h"
#include "global-connecter.h"
#include "str_table.h"
#include "style_manager.h"
#include "vexo_icon_button.h"

namespace {

// Indexed by ButtonAction, so the order runs from BA_START to BA_MOVETOBOTTOM, the same as the
// enum.
const char* const kButtonImages[ActionBar::BA_MAX] = {
    "bt_q_play", "bt_q_pause", "bt_q_clear", "bt_q_moveup", "bt_q_movedown", "bt_q_movetotop", "bt_q_movetobottom",
};
// The buttons show pictures alone: each says what it does when hovered.
const int kButtonTips[ActionBar::BA_MAX] = {
    StrTable::tooltip_start_transfer, StrTable::tooltip_pause_transfer, StrTable::tooltip_cancel_transfer,
    StrTable::tooltip_move_up,        StrTable::tooltip_move_down,      StrTable::tooltip_move_to_top,
    StrTable::tooltip_move_to_bottom,
};

int scaled(int pixels)
{
    // Sizes are written at scale 1 and truncated after scaling: at 1.5, 24 becomes 36, and 1 stays
    // 1.
    return static_cast<int>(pixels * DPIinfo::getInstance()->getDPI());
}

}  // namespace

ActionBar::ActionBar(QWidget* parent) : QWidget(parent)
{
    initialize();
}

VexoIconButton* ActionBar::button(int action) const
{
    // Indices below 0 or at BA_MAX and above give nullptr rather than reading outside m_buttons.
    return action >= 0 && action < BA_MAX ? m_buttons[action] : nullptr;
}

void ActionBar::initialize()
{
    GlobalConnecter* hub = GlobalConnecter::getInstance();
    m_sig_mapper = new QSignalMapper(this);
    // The mapped int is the button's index, so the hub receives a ButtonAction value.
    connect(m_sig_mapper, &QSignalMapper::mappedInt, hub, &GlobalConnecter::sigTransferActionButtonClicked);

    for (int i = 0; i < BA_MAX; ++i) {
        m_buttons[i] = new VexoIconButton(kButtonImages[i], this);
        m_buttons[i]->setFixedSize(scaled(24), scaled(24));
        m_buttons[i]->setToolTip(StrTable::LoadStr(kButtonTips[i]));
        // clicked carries a bool, so the argument-less map() overload is chosen; it looks up the
        // sender's mapping.
        connect(m_buttons[i], &VexoIconButton::clicked, m_sig_mapper, QOverload<>::of(&QSignalMapper::map));
        m_sig_mapper->setMapping(m_buttons[i], i);
    }

    m_separator = new QLabel(this);
    m_separator->setStyleSheet(getStyleSheet("transfer_action_separator", false));
    m_separator->setFixedSize(scaled(1), scaled(28));

    // The layout, not the enum, sets the visual order: start, pause and clear, then the separator,
    // then the four move buttons.
    m_main_h_layout = new QHBoxLayout(this);
    m_main_h_layout->setSpacing(0);
    m_main_h_layout->setContentsMargins(0, 0, 0, 0);
    m_main_h_layout->addSpacing(scaled(12));
    m_main_h_layout->addWidget(m_buttons[BA_START]);
    m_main_h_layout->addSpacing(scaled(8));
    m_main_h_layout->addWidget(m_buttons[BA_PAUSE]);
    m_main_h_layout->addSpacing(scaled(8));
    m_main_h_layout->addWidget(m_buttons[BA_CLEAR]);
    m_main_h_layout->addSpacing(scaled(10));
    m_main_h_layout->addWidget(m_separator);
    m_main_h_layout->addSpacing(scaled(10));
    m_main_h_layout->addWidget(m_buttons[BA_MOVEUP]);
    m_main_h_layout->addSpacing(scaled(8));
    m_main_h_layout->addWidget(m_buttons[BA_MOVEDOWN]);
    m_main_h_layout->addSpacing(scaled(8));
    m_main_h_layout->addWidget(m_buttons[BA_MOVETOTOP]);
    m_main_h_layout->addSpacing(scaled(8));
    m_main_h_layout->addWidget(m_buttons[BA_MOVETOBOTTOM]);

    connect(hub, &GlobalConnecter::sigUpdateActionBarButton, this, &ActionBar::slotUpdateActionBarButton);
}

void ActionBar::slotUpdateActionBarButton(std::map<int, bool> map)
{
    for (int i = 0; i < BA_MAX; ++i) {
        auto found = map.find(i);
        // A missing key counts as false. For example, {0: true, 2: false} enables only the start
        // button.
        m_buttons[i]->setEnabled(found != map.end() && found->second);
    }
}
