// elements on a headless sway, of a real GTK 3 form under Wayland with the
// accessibility bus of a session bus of its own: GTK gives extents within its
// window there, which sway's tree (over SWAYSOCK) places on the screen; a
// click at the centre of an element's bounds lands on it, as the form's own
// log of presses says. Without SWAYSOCK the bounds stay marked window-relative.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temporary_directory.h"
#include "tests/wayland/sway_suite.h"

namespace {

using wayland_test::SwaySuite;

struct Bounds {
    int x = 0, y = 0, width = 0, height = 0;
};

// The bounds of the element of that role and name in an elements reply, and
// whether they are marked window-relative; none when it has no such element.
std::optional<std::pair<Bounds, bool>> bounds_of(const std::string& reply, const std::string& role,
                                                  const std::string& name) {
    // Keys as the reply orders them: bounds, id, name, role, states, text, then window_relative.
    std::regex element("\\{\"bounds\":\\{\"height\":(\\d+),\"width\":(\\d+),\"x\":(-?\\d+),\"y\":(-?\\d+)\\},\"id\":\"[^\"]+\","
                       "\"name\":\"" + name + "\",\"role\":\"" + role + "\",[^}]*?(,\"window_relative\":true)?\\}");
    std::smatch found;
    if (!std::regex_search(reply, found, element)) return std::nullopt;
    return std::make_pair(Bounds{std::stoi(found[3]), std::stoi(found[4]), std::stoi(found[2]), std::stoi(found[1])},
                          found[5].matched);
}

// One form for the suite, on the suite's sway.
class Elements : public SwaySuite<Elements> {
public:
    static void SetUpTestSuite() {
        SwaySuite::SetUpTestSuite();
        if (!started()) return;
        runtime_.emplace("morvik-wayland-elements");
        environment_ = server().client_environment();
        environment_.insert(environment_.end(), {"XDG_RUNTIME_DIR=" + runtime_->path().string(),
                                                 "HOME=" + runtime_->path().string(), "GDK_BACKEND=wayland"});
        bus_.emplace(std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address=1"},
                     environment_);
        std::optional<std::string> address = bus_->read_line();
        if (!address) return;
        environment_.push_back("DBUS_SESSION_BUS_ADDRESS=" + *address);
        launcher_.emplace(std::vector<std::string>{"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"},
                          environment_);
        server().message({"for_window [title=\"Formulaire GTK 3\"] \"floating enable, move position 200 150\""});
        form_.emplace(std::vector<std::string>{"/usr/bin/python3", MORVIK_GTK_FORM, "3"}, environment_);
        ready_ = form_->read_line(std::chrono::seconds(30)) == "ready";
        // Sway places it when it maps it: off the corner, so that
        // window-relative bounds cannot pass for the screen's, and at its own
        // size from the first, so that it has nothing to lay out anew.
        for (int tries = 0; ready_ && !placed_ && tries < 50; ++tries) {
            placed_ = placed(server().message({"-t", "get_tree"}));
            if (!placed_) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    // Whether sway's tree has a window at 200,150.
    static bool placed(std::string tree) {
        tree.erase(std::remove_if(tree.begin(), tree.end(), [](char c) { return c == ' ' || c == '\n'; }), tree.end());
        return tree.find("\"rect\":{\"x\":200,\"y\":150,") != std::string::npos;
    }

    static void TearDownTestSuite() {
        form_.reset();
        launcher_.reset();
        bus_.reset();
        runtime_.reset();
        SwaySuite::TearDownTestSuite();
    }

protected:
    void SetUp() override {
        SwaySuite::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(ready_) << "the form did not start: " << (form_ ? form_->err() : bus_->err());
        ASSERT_TRUE(placed_) << "sway never took the form's window";
    }

    // serve's elements, asked again until check holds of the form's frame
    // and check box: the form lays itself out anew once sway has made its
    // window floating, and its tree says so a moment later.
    using Check = std::function<bool(const std::pair<Bounds, bool>& frame, const std::pair<Bounds, bool>& box)>;
    static std::string elements_until(std::vector<std::string> environment, const Check& check) {
        environment.push_back("MORVIK_INPUT_BACKEND=wayland");
        std::string last;
        for (int tries = 0; tries < 100; ++tries) {
            last = run({MORVIK_INPUT, "serve"}, environment, "1 elements\n").out;
            std::optional<std::pair<Bounds, bool>> frame = bounds_of(last, "frame", "Formulaire GTK 3");
            std::optional<std::pair<Bounds, bool>> box = bounds_of(last, "check box", "Abonné");
            if (frame && box && check(*frame, *box)) return last;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ADD_FAILURE() << "elements never as expected: " << last;
        return last;
    }

    static inline std::optional<TemporaryDirectory> runtime_;
    static inline std::vector<std::string> environment_;
    static inline std::optional<ChildProcess> bus_;
    static inline std::optional<ChildProcess> launcher_;
    static inline std::optional<ChildProcess> form_;
    static inline bool ready_ = false;
    static inline bool placed_ = false;
};

TEST_F(Elements, SwaysTreePlacesTheWindowAndAClickAtTheCentreLandsOnTheElement) {
    std::vector<std::string> environment = environment_;
    environment.push_back("SWAYSOCK=" + server().ipc_socket_path().string());
    std::string reply = elements_until(environment, [](const auto& frame, const auto& box) {
        return frame.first.x == 200 && box.first.x + box.first.width <= frame.first.x + frame.first.width;
    });
    std::optional<std::pair<Bounds, bool>> frame = bounds_of(reply, "frame", "Formulaire GTK 3");
    std::optional<std::pair<Bounds, bool>> box = bounds_of(reply, "check box", "Abonné");
    ASSERT_TRUE(frame && box) << reply;
    EXPECT_EQ(frame->first.x, 200);
    EXPECT_EQ(frame->first.y, 150);
    EXPECT_FALSE(frame->second);
    EXPECT_FALSE(box->second);
    EXPECT_GE(box->first.y, 150);
    std::vector<std::string> input = environment;
    input.push_back("MORVIK_INPUT_BACKEND=wayland");
    std::string x = std::to_string(box->first.x + box->first.width / 2);
    std::string y = std::to_string(box->first.y + box->first.height / 2);
    // The pointer there first: a client takes a press from a pointer that has entered its window.
    Outcome clicked = run({MORVIK_INPUT, "serve"}, input, "1 move " + x + " " + y + "\n2 click " + x + " " + y +
                                                             " left 1 -\n");
    ASSERT_EQ(clicked.out, "1 ok \n2 ok \n") << clicked.err;
    EXPECT_EQ(form_->read_line(std::chrono::seconds(10)), "press abonne") << reply;
}

TEST_F(Elements, WithoutSwaysTreeTheBoundsStayMarkedWindowRelative) {
    std::string reply = elements_until(environment_, [](const auto& frame, const auto& box) {
        return box.second && box.first.width <= frame.first.width;
    });
    std::optional<std::pair<Bounds, bool>> frame = bounds_of(reply, "frame", "Formulaire GTK 3");
    ASSERT_TRUE(frame) << reply;
    EXPECT_TRUE(frame->second);
    EXPECT_EQ(frame->first.x, 0);
    EXPECT_EQ(frame->first.y, 0);
}

}  // namespace
