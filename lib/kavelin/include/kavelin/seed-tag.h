#pragma once
// What a log line may say of a transfer seed: a short tag that tells the
// seeds of a run apart and gives nothing of the seed away, so that both
// ends' logs can be matched connection by connection (a seed itself, like
// a key, is never written).

#include <cstdint>
#include <string>

namespace kavelin {

// The tag every secret number of a log line gets (log_secrets::tag).
std::string seedTag(uint64_t seed);

}  // namespace kavelin
