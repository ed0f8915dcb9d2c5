// Method calls sent all at once and their replies read once all are in: a
// tree of hundreds of objects is read in a few round trips instead of one
// per property.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "platform/linux/shared/sd_bus_refs.h"

namespace atspi {

// An object of the tree: the bus name of its application and its path.
struct ObjectRef {
    std::string bus;
    std::string path;
    bool operator==(const ObjectRef&) const = default;
};

class CallBatch {
public:
    explicit CallBatch(sd_bus* bus) : bus_(bus) {}
    CallBatch(const CallBatch&) = delete;
    CallBatch& operator=(const CallBatch&) = delete;

    // Queues a call; append adds its arguments. Its index among the batch's.
    size_t add(const ObjectRef& object, const char* interface, const char* member,
               const std::function<int(sd_bus_message*)>& append = {});
    // A Properties.Get of one property.
    size_t add_property(const ObjectRef& object, const char* interface, const char* property);

    // Waits until every call has its reply or has failed (each within the timeout).
    void wait();

    // The reply of call i, positioned at its first argument; null when it failed.
    sd_bus_message* reply(size_t i) { return calls_[i].reply.get(); }
    size_t size() const { return calls_.size(); }

private:
    struct Call {
        CallBatch* batch = nullptr;
        platform::SdBusSlotRef slot;
        platform::SdBusMessageRef reply;
        bool done = false;
    };
    static int answered(sd_bus_message* message, void* userdata, sd_bus_error* error);

    sd_bus* bus_;
    std::deque<Call> calls_;  // stable addresses: the handlers hold them
    size_t pending_ = 0;
};

// How long one call may take: an application that hangs is left out.
inline constexpr uint64_t call_timeout_us = 2000000;

}  // namespace atspi
