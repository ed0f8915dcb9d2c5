// Where the answers to one incoming line go: one line each, or for a batch
// one array once every member has been dealt with.
#pragma once

#include <memory>
#include <mutex>

#include "front/mcp/json_rpc.h"

struct Batch {
    std::mutex lock;
    json answers = json::array();
    size_t unsettled = 0;  // members not dealt with yet
};
// Null for a message on its own line.
using BatchRef = std::shared_ptr<Batch>;

BatchRef make_batch(size_t members);

// Each message, and each member of a batch, gets exactly one of these two:
// its answer, or none (a notification, a cancelled request). A batch goes out
// when its last member has been dealt with, unless it has no answer at all.
void answer(const BatchRef& batch, json message);
void answer_none(const BatchRef& batch);
