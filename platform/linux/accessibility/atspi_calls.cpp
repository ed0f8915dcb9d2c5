/*
 * Sends D-Bus calls without waiting and gathers their replies together. add sends a call and
 * returns its index, wait runs the bus until pending_ is back to zero, and answered files each
 * reply in its Call, so replies are to be read after wait.
 */
#include "platform/linux/accessibility/atspi_calls.h"

namespace atspi {

size_t CallBatch::add(const ObjectRef& object, const char* interface, const char* member,
                      const std::function<int(sd_bus_message*)>& append) {
    Call& call = calls_.emplace_back();
    call.batch = this;
    size_t index = calls_.size() - 1;
    sd_bus_message* message = nullptr;
    int status = sd_bus_message_new_method_call(bus_, &message, object.bus.c_str(), object.path.c_str(), interface,
                                                member);
    platform::SdBusMessageRef owned(message);
    if (status >= 0 && append) status = append(message);
    sd_bus_slot* slot = nullptr;
    if (status >= 0) status = sd_bus_call_async(bus_, &slot, message, answered, &call, call_timeout_us);
    // Holding the slot ties the handler to the Call: destroying the batch cancels what is still
    // pending, so answered cannot reach a freed Call.
    call.slot.reset(slot);
    if (status < 0)
        call.done = true;  // never sent: no reply
    else
        ++pending_;
    return index;
}

size_t CallBatch::add_property(const ObjectRef& object, const char* interface, const char* property) {
    return add(object, "org.freedesktop.DBus.Properties", "Get",
               [interface, property](sd_bus_message* message) {
                   return sd_bus_message_append(message, "ss", interface, property);
               });
}

int CallBatch::answered(sd_bus_message* message, void* userdata, sd_bus_error*) {
    auto* call = static_cast<Call*>(userdata);
    // An error, a timeout included, leaves reply null but still counts as answered, or wait would
    // not end.
    if (!sd_bus_message_is_method_error(message, nullptr)) call->reply.reset(sd_bus_message_ref(message));
    call->done = true;
    --call->batch->pending_;
    return 0;
}

void CallBatch::wait() {
    while (pending_ > 0) {
        int processed = sd_bus_process(bus_, nullptr);
        if (processed < 0) break;  // the bus went away: what did not answer stays without reply
        // More may already be queued, so the loop sleeps only when nothing is left to process.
        if (processed > 0) continue;
        if (sd_bus_wait(bus_, call_timeout_us) < 0) break;
    }
}

}  // namespace atspi
