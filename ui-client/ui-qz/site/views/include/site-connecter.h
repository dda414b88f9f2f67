#pragma once

#include <QObject>
#include <QString>

#include "site-file-info.h"
#include "site-item-info.h"
#include "site-path.h"
#include "user-action-cache.h"

// The signal hub of one site pane. The pane owns it; every widget of the pane
// gets its address, feeds it by connecting its own same-named signals and
// hears it by connecting these signals to its slots. No widget calls another.
class SiteConnecter : public QObject {
    Q_OBJECT
public:
    explicit SiteConnecter(QObject* parent = nullptr) : QObject(parent) {}

signals:
    void sigQueryPath(SiteFolder folder, bool use_cache);
    void sigQueryPathDone(SiteFolder folder);
    void sigCurrentPathChanged(SiteFolder folder);
    void sigUpdateCurrentPath(SiteFolder folder);
    void sigSelectionChanged(SiteSelectedInfo info);
    // A view's choice of sort or page: the pane, which owns SiteData, writes it.
    void sigSortChosen(int column, bool ascending);
    void sigPageRowsChosen(SiteFolder folder, SiteFileList rows);
    void sigRefreshDetailView();
    void sigItemDoubleClicked(SiteItemInfo info);
    void sigChangeView();
    void sigStartMkdir();
    void sigStartRename();
    void sigMkdirDone(QString name);
    void sigRenameDone(QString name);
    void sigAssignEventId(unsigned int id);
    void sigClearItemEventId(unsigned int id);
    void sigRemoveItemWithEventId(unsigned int id);
    void sigFocusTableItem(QString name);
    void sigFocusListItem(QString name);
    void sigUpdateItem(SiteFolder parent, QString old_name, QString new_name);
    void sigUpdateSubTreePaths(SiteFolder old_folder, QString new_name, SiteFolder new_folder);
    void sigUpdateCutStatus();
    void sigChangeSiteName();
    void sigChangePage();
};
