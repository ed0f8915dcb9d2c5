// How a request of the core fails: a kind, which decides how each front end
// reports it, and a French message for the host.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace front {

// What kind of failure, which decides how a front end reports it: one-shot
// mode exits with status 3 for a permission and 1 for the others, serve mode
// answers perm, unsupported or err.
enum class FailureKind {
    usage,        // the request itself: missing arguments, an unknown command or key, a bad value
    desktop,      // the desktop or its screen capture did not do what was asked
    permission,   // a permission that the desktop withholds
    unsupported,  // screen capture does not exist on this system
};

// Why a request was not done, in French for the host.
struct Failure {
    FailureKind kind;
    std::string message;
};

// A value, or the failure that stands in its place.
template <class T>
class [[nodiscard]] Expected {
public:
    template <class U>
        requires std::is_constructible_v<T, U&&>
    Expected(U&& value) : held_(std::in_place_index<0>, std::forward<U>(value)) {}
    Expected(Failure failure) : held_(std::in_place_index<1>, std::move(failure)) {}

    explicit operator bool() const { return held_.index() == 0; }
    T& operator*() { return std::get<0>(held_); }
    const T& operator*() const { return std::get<0>(held_); }
    T* operator->() { return &std::get<0>(held_); }
    const T* operator->() const { return &std::get<0>(held_); }
    const Failure& failure() const { return std::get<1>(held_); }

private:
    std::variant<T, Failure> held_;
};

// A host reads replies line by line, some taking a lone CR for a line end too.
inline char within_line(char c) { return (c == '\r' || c == '\n') ? ' ' : c; }

inline constexpr size_t longest_message = 511;

// A failure's message as a host that reads lines gets it: at most 511 bytes,
// up to a zero byte, with its line breaks as spaces.
inline std::string one_line_message(std::string_view message) {
    std::string line(message.substr(0, std::min(message.find('\0'), longest_message)));
    for (char& c : line) c = within_line(c);
    return line;
}

}  // namespace front
