/*
 * Turns a seed into the log tag that log_secrets::tag makes for it.
 */
#include "kavelin/seed-tag.h"

#include "protocol/log-secrets.h"

namespace kavelin {

std::string seedTag(uint64_t seed)
{
    return log_secrets::tag(seed);
}

}  // namespace kavelin
