/*
 * Builds and tears down the site pane end-to-end fixture and gives tests helpers to drive it. The
 * constructor creates the three share folders, starts the paired server with them, points
 * XDG_DATA_HOME into the test directory and shows the pane host; the destructor undoes this in
 * reverse order and then removes every event left in the table. Login connects and waits for the
 * new pane's top listing. Open and Select drive a pane through its connecter signals and table,
 * and WaitIdle polls the event table. AddedEvents copies each event announced on the hub's
 * sigEventAdded while it lives.
 */
#include "sitepane_fixture.h"

#include <QMessageBox>
#include <QTest>

#include <filesystem>
#include <vector>

#include "connection-info.h"
#include "event-manager.h"
#include "global-connecter.h"
#include "site-connecter.h"
#include "site-data.h"
#include "site-detail-widget.h"
#include "site-table-widget.h"
#include "site-widget.h"
#include "site-passwords.h"
#include "system-db.h"

namespace fs = std::filesystem;

SitePaneTest::SitePaneTest()
{
    // Created before StartPaired, so every share path handed to the server already exists.
    for (const char* name : {"rw", "ro", "denied"})
        fs::create_directories(Share(name));
    StartPaired([this](test_server::ServerConfig& config) {
        config.shares = {{"rw", Share("rw"), "rw"}, {"ro", Share("ro"), "ro"}, {"denied", Share("denied"), "denied"}};
    });
    // Removals on the computer go to the desktop's trash: a trash of the
    // test's own, never the user's who runs it.
    m_old_data_home = qgetenv("XDG_DATA_HOME");
    // The previous value is saved first so the destructor can put it back.
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(m_dir.file("xdg-data")));
    m_sheets = std::make_unique<lstest::ScriptedResponder>();
    m_host = std::make_unique<SitePaneHost>();
    m_host->show();
}

SitePaneTest::~SitePaneTest()
{
    // Panes go first, while the scripted responder and the test's data home are still in place.
    m_host.reset();
    m_sheets.reset();
    qputenv("XDG_DATA_HOME", m_old_data_home);
    // Nobody removes the events of the closed panes: the next test starts clean.
    std::vector<Event> events;
    EventManager::getInstance()->listEvent(events);
    for (const Event& event : events)
        EventManager::getInstance()->removeEvent(event.id);
}

SiteWidget* SitePaneTest::Login(const std::string& user, const std::string& password, const std::string& otp)
{
    const uint64_t peer = ConnectOk([&](SiteInfo& s) {
        s.user_name = QString::fromStdString(user);
        SitePasswords::handWith(s, QString::fromStdString(password));
        if (!otp.empty())
            SitePasswords::handCode(s, QString::fromStdString(otp));
        // The transfer port is the control port plus one, e.g. control 40000 gives transfer 40001.
        s.transfer_port = static_cast<int32_t>(m_control_port + 1);
    });
    // A peer id of 0 means the connection failed, so there is no pane to return.
    if (peer == 0)
        return nullptr;
    SiteWidget* pane = m_host->pane(peer);
    // The pane counts as ready once its cache holds the default SiteFolder(), the top listing; a
    // timeout gives null.
    if (!pane || !WaitUntil([&] { return pane->data()->m_file_cache.contains(SiteFolder()); }))
        return nullptr;
    return pane;
}

QString SitePaneTest::Id(SiteWidget* pane, const QString& path)
{
    // For example, peer 3 and "/rw" give "3:/rw".
    return QString::number(pane->peerId()) + QLatin1Char(':') + path;
}

bool SitePaneTest::Open(SiteWidget* pane, const QString& id_path)
{
    // The spy is attached before the emit, so a done signal sent at once is still recorded.
    QSignalSpy done(pane->connecter(), &SiteConnecter::sigQueryPathDone);
    emit pane->connecter()->sigCurrentPathChanged(SiteFolder::fromIdPath(id_path));
    SiteTableWidget* table = pane->detail()->tableView();
    // Only a done signal for this exact folder counts, not one from an earlier query; the table
    // must also have finished drawing.
    return WaitUntil([&] {
        for (const auto& args : done)
            if (args.at(0).value<SiteFolder>().toIdPath() == id_path)
                return !table->isDrawing();
        return false;
    }) && WaitIdle();
}

QStringList SitePaneTest::Cached(SiteWidget* pane, const QString& id_path)
{
    QStringList names;
    for (const SiteFileInfo& entry : pane->data()->m_file_cache.value(SiteFolder::fromIdPath(id_path)))
        names << entry.name;
    names.sort();
    return names;
}

bool SitePaneTest::Select(SiteWidget* pane, const QStringList& names)
{
    SiteTableWidget* table = pane->detail()->tableView();
    if (!WaitUntil([&] { return !table->isDrawing(); }))
        return false;
    table->setFocus();
    table->clearSelection();
    // With no names, the loop below matches nothing, and success needs the reported selection to
    // hold no children.
    if (names.isEmpty()) {
        // A click on the background: the folder itself, nothing in it.
        SiteSelectedInfo none;
        none.view_mode = VM_TABLE;
        none.parent = pane->data()->m_current_path;
        emit pane->connecter()->sigSelectionChanged(none);
    }
    int found = 0;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (!table->isRowHidden(row) && names.contains(table->recordOfRow(row).getName())) {
            table->selectionModel()->select(table->model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
            ++found;
        }
    }
    uint64_t peer = 0;
    SiteSelectedInfo info;
    UserActionCache::getInstance()->getSelectedInfo(peer, info);
    // Every name must have matched a visible row, and the action cache must report this pane's
    // peer with the same number of children.
    return found == names.size() && peer == pane->peerId() && info.children.size() == names.size();
}

void SitePaneTest::Action(int type)
{
    emit GlobalConnecter::getInstance()->sigActionClicked(type);
}

bool SitePaneTest::WaitIdle(int timeout_ms)
{
    return WaitUntil(
        [this] {
            std::vector<Event> events;
            EventManager::getInstance()->listEvent(events);
            // The null check on m_host covers a call after the host is gone; events whose peer has
            // no open pane do not hold up the wait.
            for (const Event& event : events)
                if (m_host && m_host->pane(event.trigger_peer))
                    return false;
            return true;
        },
        timeout_ms);
}

void SitePaneTest::SaveConnection(bool remember, const std::string& download_location, const std::string& user)
{
    ConnectionInfo info;
    info.domain_name = "localhost";
    info.username = user;
    // A password is stored only when it is remembered.
    info.password = remember ? "secret" : "";
    info.remember_password = remember;
    info.port = static_cast<int>(m_control_port);
    info.download_location = download_location;
    // On failure the ASSERT ends this function, not the calling test.
    ASSERT_GE(SystemDB::insertNewConnection(info), 0);
}

AddedEvents::AddedEvents()
{
    m_connection = QObject::connect(GlobalConnecter::getInstance(), &GlobalConnecter::sigEventAdded,
                                    GlobalConnecter::getInstance(), [this](uint id) {
                                        Event event;
                                        // Only ids still found in the event table are copied; a
                                        // negative result drops the id.
                                        if (EventManager::getInstance()->getEvent(id, event) >= 0)
                                            events.append(event);
                                    });
}

AddedEvents::~AddedEvents()
{
    // Stops the slot, which captures this, from running after the object is destroyed.
    QObject::disconnect(m_connection);
}

int AddedEvents::count(EventType type) const
{
    int n = 0;
    for (const Event& event : events)
        n += event.type == type ? 1 : 0;
    return n;
}

QList<Event> AddedEvents::of(EventType type) const
{
    QList<Event> out;
    for (const Event& event : events)
        if (event.type == type)
            out.append(event);
    return out;
}
