#include "lost-site-event.h"

#include <QMetaObject>

#include "event-manager.h"
#include "global-connecter.h"
#include "protocol/proto-ui.h"

void endEventOfLostSite(uint32_t id)
{
    if (!EventManager::getInstance()->failEvent(id, ProtoUI::ERROR_CHANNEL_IO))
        return;
    // Queued, as a worker's end reaches the hub: after the notices sent before it.
    QMetaObject::invokeMethod(GlobalConnecter::getInstance(), "sigHandleEventDone", Qt::QueuedConnection,
                              Q_ARG(uint, id));
}
