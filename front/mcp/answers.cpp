/*
 * Sends a lone answer at once and gathers those of a batch into one array. answer and answer_none
 * both end in settle_member, which counts the batch down.
 */
#include "front/mcp/answers.h"

#include <utility>

#include "front/mcp/mcp_output.h"

namespace {

// Needs held to own the batch's lock. The last member moves the answers out and unlocks before
// sending, so the output does not run under that lock.
void settle_member(Batch& batch, std::unique_lock<std::mutex>& held) {
    if (--batch.unsettled != 0 || batch.answers.empty()) return;
    json all = std::move(batch.answers);
    held.unlock();
    send_message(all);
}

}  // namespace

BatchRef make_batch(size_t members) {
    auto batch = std::make_shared<Batch>();
    batch->unsettled = members;
    return batch;
}

void answer(const BatchRef& batch, json message) {
    if (!batch) return send_message(message);
    std::unique_lock<std::mutex> held(batch->lock);
    batch->answers.push_back(std::move(message));
    settle_member(*batch, held);
}

void answer_none(const BatchRef& batch) {
    if (!batch) return;
    std::unique_lock<std::mutex> held(batch->lock);
    settle_member(*batch, held);
}
