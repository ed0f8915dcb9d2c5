// The windows of a headless sway: two foot windows listed by the installed
// program as sway's own tree has them (title, application, process, place,
// the focused one), one of them activated, and an unknown id refused.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/child_process.h"
#include "tests/wayland/sway_suite.h"

namespace {

using nlohmann::json;
using wayland_test::SwaySuite;

// Compares what the installed program says about windows with what sway itself says. The test
// opens foot windows one after another, waiting for each to get the focus, so the last one opened
// is the active one. The program is run through tool(), while sway_views() asks the server
// directly and serves as the reference. Both give snapshots, so they are taken again after each
// command that could move the focus.
class WaylandWindows : public SwaySuite<WaylandWindows> {
protected:
    Outcome tool(const std::vector<std::string>& words) {
        std::vector<std::string> command = {MORVIK_INPUT};
        command.insert(command.end(), words.begin(), words.end());
        std::vector<std::string> environment = server().client_environment();
        // SWAYSOCK names the IPC socket through which a client finds the running sway.
        environment.push_back("SWAYSOCK=" + server().ipc_socket_path().string());
        return run(command, environment, {}, std::chrono::seconds(20));
    }

    // A foot window of that application and title, once sway has focused it.
    std::unique_ptr<ChildProcess> foot(const std::string& app_id, const std::string& title) {
        // foot runs sleep in place of a shell, so no prompt can change the title the test
        // compares; the window lasts at most 120 seconds.
        auto child = std::make_unique<ChildProcess>(
            server().user_command({"foot", "--app-id", app_id, "--title", title, "sleep", "120"}),
            server().user_environment());
        EXPECT_TRUE(server().wait_for_focus(app_id)) << child->err();
        return child;
    }

    // sway's views of our windows, by app_id.
    std::map<std::string, json> sway_views() {
        std::map<std::string, json> views;
        // Walks the tree with an explicit stack, starting at the root. Outputs, workspaces and
        // split containers carry no app_id string, so they are passed through but not recorded.
        // Two views with one app_id would leave just the one visited last.
        std::vector<json> nodes{json::parse(server().message({"-t", "get_tree"}))};
        while (!nodes.empty()) {
            // Copied because pop_back destroys the element.
            json node = nodes.back();
            nodes.pop_back();
            if (node.contains("app_id") && node["app_id"].is_string()) views[node["app_id"]] = node;
            for (const char* children : {"nodes", "floating_nodes"})
                for (const json& child : node.value(children, json::array())) nodes.push_back(child);
        }
        return views;
    }

    json windows() {
        Outcome listed = tool({"windows"});
        EXPECT_EQ(listed.exit_status, 0) << listed.err;
        return json::parse(listed.out)["windows"];
    }
};

TEST_F(WaylandWindows, ListedAsSwayHasThemAndActivated) {
    std::unique_ptr<ChildProcess> alpha = foot("morvik-alpha", "Alpha fenêtre");
    std::unique_ptr<ChildProcess> beta = foot("morvik-beta", "Beta ✓");
    std::map<std::string, json> views = sway_views();
    json listed = windows();
    ASSERT_EQ(listed.size(), 2u) << listed;
    for (const json& window : listed) {
        // at() throws for an app that sway does not have, which fails the test.
        const json& view = views.at(window["app"]);
        // The program gives ids as strings, sway as numbers, and json never holds the two equal.
        EXPECT_EQ(window["id"], std::to_string(view["id"].get<int64_t>()));
        EXPECT_EQ(window["title"], view["name"]);
        EXPECT_EQ(window["pid"], view["pid"]);
        EXPECT_EQ(window["active"], view["focused"]);
        // window_rect is relative to rect, so the two origins add up: a container at x 640 whose
        // content starts 2 pixels in gives 642. The size is the content's alone, without borders.
        json bounds = {{"x", view["rect"]["x"].get<int>() + view["window_rect"]["x"].get<int>()},
                       {"y", view["rect"]["y"].get<int>() + view["window_rect"]["y"].get<int>()},
                       {"width", view["window_rect"]["width"]},
                       {"height", view["window_rect"]["height"]}};
        EXPECT_EQ(window["bounds"], bounds);
    }
    EXPECT_EQ(views.at("morvik-beta")["focused"], true);

    std::string alpha_id = std::to_string(views.at("morvik-alpha")["id"].get<int64_t>());
    Outcome activated = tool({"activate", alpha_id});
    EXPECT_EQ(activated.exit_status, 0) << activated.err;
    // Read straight after the program exits, with no waiting: the focus must have moved by then.
    EXPECT_EQ(sway_views().at("morvik-alpha")["focused"], true);
    for (const json& window : windows()) EXPECT_EQ(window["active"], window["app"] == "morvik-alpha") << window;

    Outcome unknown = tool({"activate", "987654"});
    EXPECT_EQ(unknown.exit_status, 1);
    EXPECT_EQ(unknown.err, "Fenêtre inconnue : 987654\n");
    // A refused id leaves the focus where it was.
    EXPECT_EQ(sway_views().at("morvik-alpha")["focused"], true);
}

}  // namespace
