/*
 * Builds the site pane's right-click menu. Each entry gets a normal and a hover icon, a label
 * ending in its key name, and a QSignalMapper mapping to its UserActionType as an int, so any
 * click reaches GlobalConnecter::sigActionClicked. Before a popup, changeMenuType shows or hides
 * entries from the menu kind and the UserActionCache: paste only while a copy is cached, and
 * download only when the selection's parent is below a site's top on a non-zero peer. The menu
 * draws with a member style, which the destructor detaches.
 */
#include "site-context-menu.h"

#include <QIcon>
#include <QKeySequence>
#include <QSignalMapper>

#include "dpi_info.h"
#include "global-connecter.h"
#include "image_manager.h"
#include "key-names.h"
#include "str_table.h"
#include "style_manager.h"

SiteContextMenu::SiteContextMenu(QWidget* parent) : QMenu(parent)
{
    setStyle(&m_style);
    setStyleSheet(getStyleSheet("qz_menu", false));
    // The minimum width is 100 pixels times the DPI factor, so a factor of 1.5 gives 150.
    setMinimumWidth(static_cast<int>(100 * DPIinfo::getInstance()->getDPI()));
    m_mapper = new QSignalMapper(this);

    // The keys are only named here: the main window binds them, so the
    // entries carry no shortcut of their own. Their names are the language's.
    addAction(UAT_DOWNLOAD_TO, withKeyName(StrTable::LoadStr(StrTable::action_download_to), Qt::Key_F6),
              QStringLiteral("menu_download"));
    addAction(UAT_DOWNLOAD, withKeyName(StrTable::LoadStr(StrTable::action_download), Qt::Key_F4),
              QStringLiteral("menu_download"));
    addSeparator();
    addAction(UAT_MKDIR, withKeyName(StrTable::LoadStr(StrTable::action_create_folder), Qt::Key_F3),
              QStringLiteral("menu_mkdir"));
    addSeparator();
    addAction(UAT_CUT, withKeyName(StrTable::LoadStr(StrTable::action_cut), QKeySequence::Cut),
              QStringLiteral("menu_cut"));
    addAction(UAT_COPY, withKeyName(StrTable::LoadStr(StrTable::action_copy), QKeySequence::Copy),
              QStringLiteral("menu_copy"));
    addAction(UAT_PASTE, withKeyName(StrTable::LoadStr(StrTable::action_paste), QKeySequence::Paste),
              QStringLiteral("menu_paste"));
    addAction(UAT_REMOVE, withKeyName(StrTable::LoadStr(StrTable::action_remove), Qt::Key_Delete),
              QStringLiteral("menu_remove"));
    addAction(UAT_RENAME, withKeyName(StrTable::LoadStr(StrTable::action_rename), Qt::Key_F2),
              QStringLiteral("menu_rename"));

    // Each entry's map() slot emits mappedInt with the entry's type, and this is forwarded signal
    // to signal.
    connect(m_mapper, &QSignalMapper::mappedInt, GlobalConnecter::getInstance(), &GlobalConnecter::sigActionClicked);
}

SiteContextMenu::~SiteContextMenu()
{
    // The style is a member: the menu must stop using it before it goes.
    setStyle(nullptr);
}

void SiteContextMenu::addAction(UserActionType type, QString text, QString icon_name)
{
    QIcon icon;
    // QIcon::Active is the mode a menu uses for the highlighted entry, so hovering shows the
    // "_hover" image.
    icon.addPixmap(getGlobalImage(icon_name, ImageManager::IT_NORMAL), QIcon::Normal, QIcon::Off);
    icon.addPixmap(getGlobalImage(icon_name + QStringLiteral("_hover"), ImageManager::IT_NORMAL), QIcon::Active,
                   QIcon::Off);
    // An empty QKeySequence gives the entry no shortcut of its own.
    QAction* action = QMenu::addAction(icon, text, m_mapper, SLOT(map()), QKeySequence());
    m_mapper->setMapping(action, static_cast<int>(type));
    // changeMenuType finds entries by type here; every type it looks up is added once in the
    // constructor.
    m_actions.insert(type, action);
}

void SiteContextMenu::changeMenuType(SiteMenuType type)
{
    m_type = type;
    UserActionCache* cache = UserActionCache::getInstance();
    uint64_t copy_peer = 0;
    SiteSelectedInfo copy;
    // A negative result from getCopyInfo means no copy is cached, which hides paste.
    m_actions.value(UAT_PASTE)->setVisible(cache->getCopyInfo(copy_peer, copy) >= 0);

    uint64_t peer = 0;
    SiteSelectedInfo selected;
    // A selection read that fails, a parent at a site's top, or a peer id of 0 all count as not on
    // a server.
    const bool on_server =
        cache->getSelectedInfo(peer, selected) >= 0 && !selected.parent.isTop() && selected.parent.peerId() != 0;

    bool download = false, edit = false, rename = false;
    // The background menu leaves every flag false, so only create-folder and possibly paste stay
    // visible.
    switch (type) {
    case MENU_BACKGROUND:
        break;
    case MENU_SINGLE_SELECTION:
        download = on_server;
        edit = true;
        // Rename is offered only when exactly one entry is selected.
        rename = true;
        break;
    case MENU_MULTIPLE_SELECTIONS:
        download = on_server;
        edit = true;
        break;
    default:
        // Any other menu type keeps the visibility left by the last call, apart from paste, which
        // was already set above.
        return;
    }
    m_actions.value(UAT_DOWNLOAD_TO)->setVisible(download);
    m_actions.value(UAT_DOWNLOAD)->setVisible(download);
    m_actions.value(UAT_CUT)->setVisible(edit);
    m_actions.value(UAT_COPY)->setVisible(edit);
    m_actions.value(UAT_REMOVE)->setVisible(edit);
    m_actions.value(UAT_RENAME)->setVisible(rename);
}
