// Code the application core or a window could write. Built as it stands
// (PLANT 0, what the core may ask of the engine) with the program; each
// other PLANT reaches past the windows' TaskFront (into the engine's task
// store, or to the core's EngineControl) or reads what stays below the
// windows (a site's session seed, its password), stores a whole site record
// from a window or moves a seed between records, and must not compile with
// the core's, a window's or the site model's include path
// (engine_front_surface.cmake).
#include <utility>
#include <vector>

#include "client-core-manager.h"
#include "site-info-manager.h"
#include "task-front.h"

#ifndef PLANT
#define PLANT 0
#endif

// The core's header, which the site model's include path (plant 13) lacks.
#if PLANT != 13
#include "site-passwords.h"
#endif

#if PLANT == 0 || PLANT == 6
#include "engine-control.h"
#endif
#if PLANT == 1 || PLANT == 4 || PLANT == 13
#include "kavelin/vardo-core-manager.h"
#endif

void queueWhatTheWalkFound(uint64_t peer_id)
{
    TaskFront* tasks = ClientCoreManager::getTaskFront();
#if PLANT == 0
    // The core queues the tasks and wakes the engine for them in one step.
    EngineControl::getInstance()->add(peer_id, {NewTask::download(peer_id, "/share/a.txt", "/tmp/a.txt", 10),
                                                NewTask::failedUpload(peer_id, "/tmp/gone", "/share/gone",
                                                                      NewTask::NT_SOURCE_GONE)});
    // ... and takes the finished ones for the transfer log.
    std::vector<TaskView> done;
    EngineControl::getInstance()->takeDone(done);
#endif
    // A window reads a page off its thread.
    tasks->askPage(0, TaskPage());
    std::vector<TaskView> page;
    // A window copies a site's record (to log in again with it): the copy
    // has no seed.
    SiteInfo site;
    SiteInfoManager::getInstance()->getSiteInfoByPeerId(peer_id, site);
    SiteInfo again = site;
    // A window hands the password the user typed to the core, with the
    // login request it sends.
#if PLANT != 13
    SitePasswords::handWith(again, QStringLiteral("typed"));
#endif
#if PLANT == 2
    // A finished task the engine never sent, added whole.
    ResumeInfo done;
    done.local_state = ResumeInfo::RI_DONE;
    ClientCoreManager::getCoreManager()->addInfos({done});
#elif PLANT == 3
    // A new task has no state to set: it is born waiting or failed.
    NewTask done;
    (void)done;
#elif PLANT == 5
    // The store's own operations, reached through the engine's owner.
    ClientCoreManager::getCoreManager()->removeInfo(page.front().resumeId());
#elif PLANT == 6
    // A window ends a peer's connections, or the engine itself.
    EngineControl::getInstance()->removePeer(peer_id, true);
    EngineControl::getInstance()->stop();
#elif PLANT == 7
    // The same through the windows' front, which has no such step.
    tasks->stop();
#elif PLANT == 8
    // A window reads the session seed.
    const uint64_t seed = site.peer_seed.value();
    (void)seed;
#elif PLANT == 9
    // A window decides a session rule: the seed forgotten.
    site.peer_seed = SessionSeed();
#elif PLANT == 10
    // A window reads a site's password from the record the hub carries.
    const QString password = again.password;
    (void)password;
#elif PLANT == 11
    // ... or from the ticket that stands for it there.
    const uint64_t ticket = again.password_ticket.number();
    (void)ticket;
#elif PLANT == 12
    // ... or asks the core's keeper for it.
    const std::string password = SitePasswords::ofSite(peer_id);
    (void)password;
#elif PLANT == 14
    // A window queues a task the engine is never told of.
    tasks->add({NewTask::download(peer_id, "/share/a.txt", "/tmp/a.txt", 10)});
#elif PLANT == 15
    // A window empties the list the transfer log is made from.
    tasks->takeDone(page);
#elif PLANT == 16
    // A window waits on the store's lock for a page.
    tasks->page(TaskPage(), page);
#elif PLANT == 17
    // A window puts back the whole record it copied, over what the login
    // and the session rules stored since.
    SiteInfoManager::getInstance()->setSiteInfo(again);
#elif PLANT == 18
    // ... or the same as an edit of the stored record.
    SiteInfoManager::getInstance()->updateSiteInfo(peer_id, [&again](SiteInfo& stored) { stored = again; });
#elif PLANT == 19
    // A window copies a seed from one record into another.
    again.peer_seed = site.peer_seed;
#elif PLANT == 20
    // The core moves a seed from one record into another: only the table does.
    again.peer_seed = std::move(site.peer_seed);
#elif PLANT == 13
    // The site model has the engine's store on its path, yet a task goes in
    // only as a NewTask: a finished one added whole has no way in.
    ResumeInfo done;
    done.local_state = ResumeInfo::RI_DONE;
    ClientCoreManager::getCoreManager()->addInfos({done});
#endif
}
