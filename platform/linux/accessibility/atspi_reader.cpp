/*
 * Reads the accessible elements of the desktop's applications and hands them to the query's
 * callback. read_applications builds one Tree, from an application's cache where take_cache
 * accepts it, otherwise with bare windows that describe and walk fill in level by level.
 * read_elements then chooses windows, lets gather pick candidates in tree order, asks their
 * details in one batch and their labels in a second, and filters and reports the result. Nodes are
 * referred to by index throughout, because the node vector grows while it is being read.
 */
#include "platform/linux/accessibility/atspi_reader.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/accessibility.h"
#include "platform/linux/accessibility/atspi_bus.h"
#include "platform/linux/accessibility/atspi_calls.h"
#include "platform/linux/accessibility/atspi_roles.h"
#include "platform/messages.h"

namespace atspi {

namespace {

constexpr const char* accessible = "org.a11y.atspi.Accessible";
constexpr const char* root_path = "/org/a11y/atspi/accessible/root";
// The layout that take_cache reads: object, application, parent, index in the parent, child count,
// a skipped string list, name, role, description, state words. With another signature the
// application is walked instead.
constexpr const char* cache_signature = "a((so)(so)(so)iiassusau)";
// How much of a text is kept, in characters.
constexpr size_t text_characters = 200;
// Bounds on a tree that would not end (a toolkit's cycle) or is huge.
constexpr size_t deepest_walk = 64;
// walk checks this before each level, so the last level read may go past it.
constexpr size_t most_nodes = 20000;
constexpr uint32_t relation_labelled_by = 2;

// children holds indexes into Tree::nodes. A node fresh from add_node has just its ref; with
// states 0 it does not pass for shown until it is described.
struct Node {
    ObjectRef ref;
    uint32_t role = 0;
    std::string name;
    uint64_t states = 0;
    std::vector<size_t> children;
};

// root doubles as the parent by which take_cache recognises windows; pid and a window's name are
// what the desktop is asked with to find where that window is.
struct Application {
    ObjectRef root;
    std::string toolkit;
    std::string version;
    uint32_t pid = 0;
    bool window_relative = false;  // its extents are its windows'
    bool has_showing = true;       // it marks what is shown (GTK 4 does not)
    std::vector<size_t> windows;   // its top-level nodes
};

// The nodes of all applications share one vector. Indexes hold while nodes are appended,
// references into it do not.
struct Tree {
    std::vector<Node> nodes;
    std::vector<Application> applications;
};

// The reading of a reply, which stops at the first that does not fit.
bool read_objects(sd_bus_message* reply, std::vector<ObjectRef>& objects) {
    // A null reply, that of a failed call, is accepted and gives false; objects is then left as it
    // was.
    if (reply == nullptr || sd_bus_message_enter_container(reply, 'a', "(so)") < 0) return false;
    const char* bus = nullptr;
    const char* path = nullptr;
    while (sd_bus_message_read(reply, "(so)", &bus, &path) > 0) objects.push_back({bus, path});
    return sd_bus_message_exit_container(reply) >= 0;
}

std::optional<uint64_t> read_states(sd_bus_message* reply) {
    if (reply == nullptr || sd_bus_message_enter_container(reply, 'a', "u") < 0) return std::nullopt;
    uint64_t states = 0;
    uint32_t word = 0;
    // The low word comes first: words 0x100 and 0x2 give bits 8 and 33. Words after the second are
    // read and dropped, since the array can be left only at its end.
    for (int i = 0; i < 2 && sd_bus_message_read(reply, "u", &word) > 0; ++i) states |= uint64_t{word} << (32 * i);
    while (sd_bus_message_read(reply, "u", &word) > 0) {
    }
    sd_bus_message_exit_container(reply);
    return states;
}

std::string read_variant_text(sd_bus_message* reply) {
    const char* text = nullptr;
    // A failed call, a value that is no string and an empty string come out the same: empty.
    if (reply == nullptr || sd_bus_message_read(reply, "v", "s", &text) < 0 || text == nullptr) return {};
    return text;
}

std::string read_text(sd_bus_message* reply) {
    const char* text = nullptr;
    if (reply == nullptr || sd_bus_message_read(reply, "s", &text) < 0 || text == nullptr) return {};
    return text;
}

// At most text_characters characters of UTF-8, cut between characters.
std::string shortened(std::string text) {
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted, so a two-byte
        // letter counts once.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // Reached at the first byte of character 201: cutting at i keeps the 200 before it whole.
        if (characters++ == text_characters) {
            text.resize(i);
            break;
        }
    }
    return text;
}

// Appending may move the vector, so a reference to a node must not be held across this call.
size_t add_node(Tree& tree, ObjectRef ref) {
    tree.nodes.push_back({std::move(ref), 0, {}, 0, {}});
    return tree.nodes.size() - 1;
}

// The application's tree from its cache, its windows being its root's
// children; false when it has no cache that answers with items.
bool take_cache(Tree& tree, Application& application, sd_bus_message* reply) {
    if (reply == nullptr) return false;
    const char* signature = sd_bus_message_get_signature(reply, 1);
    // Checked before reading, so an error-free reply of another shape is refused without adding a
    // node.
    if (signature == nullptr || std::string(signature) != cache_signature) return false;
    if (sd_bus_message_enter_container(reply, 'a', "((so)(so)(so)iiassusau)") < 0) return false;
    struct Item {
        size_t node;
        ObjectRef parent;
        int32_t index;
    };
    std::vector<Item> items;
    std::vector<int32_t> child_counts;
    // The items become consecutive nodes from here on, so child_counts[i] belongs to node first +
    // i. Sorting items later does not disturb that, since the nodes stay in reply order.
    size_t first = tree.nodes.size();
    while (sd_bus_message_enter_container(reply, 'r', "(so)(so)(so)iiassusau") > 0) {
        const char *bus, *path, *app_bus, *app_path, *parent_bus, *parent_path, *name, *description;
        int32_t index = 0, child_count = 0;
        uint32_t role = 0;
        if (sd_bus_message_read(reply, "(so)(so)(so)ii", &bus, &path, &app_bus, &app_path, &parent_bus, &parent_path,
                                &index, &child_count) < 0 ||
            sd_bus_message_skip(reply, "as") < 0 || sd_bus_message_read(reply, "sus", &name, &role, &description) < 0)
            return false;
        std::optional<uint64_t> states = read_states(reply);
        sd_bus_message_exit_container(reply);
        size_t node = add_node(tree, {bus, path});
        tree.nodes[node].role = role;
        tree.nodes[node].name = name;
        // Unreadable states become 0, which keeps the node and what is under it out of the result.
        tree.nodes[node].states = states.value_or(0);
        items.push_back({node, {parent_bus, parent_path}, index});
        child_counts.push_back(child_count);
    }
    if (items.empty()) return false;
    // Children in their order within their parent.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.index < b.index; });
    std::vector<size_t> windows;
    for (const Item& item : items) {
        // The root's children go to windows and not to its own node, which is why the count check
        // below exempts the root.
        if (item.parent == application.root) {
            windows.push_back(item.node);
            continue;
        }
        // The search is bounded to this application's nodes. It runs after every item was added,
        // because a parent may come later in the reply than its child.
        for (size_t parent = first; parent < tree.nodes.size(); ++parent)
            if (tree.nodes[parent].ref == item.parent) {
                tree.nodes[parent].children.push_back(item.node);
                break;
            }
    }
    // A cache that holds only what was asked for so far (GTK 4's) is no tree: walked instead.
    for (size_t i = 0; i < child_counts.size(); ++i) {
        size_t node = first + i;
        bool is_root = tree.nodes[node].ref == application.root;
        // A node that announces 3 children while the cache holds 1 makes the whole cache unusable.
        // A negative count is taken as 0.
        if (!is_root && tree.nodes[node].children.size() != static_cast<size_t>(std::max(child_counts[i], 0))) {
            // Drops just the nodes added here; those of earlier applications keep their indexes.
            tree.nodes.resize(first);
            return false;
        }
    }
    application.windows = std::move(windows);
    return true;
}

// Asks role, states, name and children of every node of a level, then reads them.
std::vector<std::vector<ObjectRef>> describe(sd_bus* bus, Tree& tree, const std::vector<size_t>& level) {
    // Four calls a node in a fixed order, so the replies for level[i] are at 4 * i to 4 * i + 3. A
    // call added or moved here must be matched in the reading loop.
    CallBatch calls(bus);
    for (size_t node : level) {
        const ObjectRef& ref = tree.nodes[node].ref;
        calls.add(ref, accessible, "GetRole");
        calls.add(ref, accessible, "GetState");
        calls.add_property(ref, accessible, "Name");
        calls.add(ref, accessible, "GetChildren");
    }
    calls.wait();
    // Parallel to level. The children are returned as references and not added, so that the caller
    // decides which of them enter the tree.
    std::vector<std::vector<ObjectRef>> children(level.size());
    for (size_t i = 0; i < level.size(); ++i) {
        Node& node = tree.nodes[level[i]];
        // Without a reply the role stays as it was; states and name are overwritten with 0 and
        // empty.
        if (sd_bus_message* role = calls.reply(4 * i)) sd_bus_message_read(role, "u", &node.role);
        node.states = read_states(calls.reply(4 * i + 1)).value_or(0);
        node.name = read_variant_text(calls.reply(4 * i + 2));
        read_objects(calls.reply(4 * i + 3), children[i]);
    }
    return children;
}

// Visible alone can still mean hidden by a parent or a tab, hence showing is wanted too where the
// toolkit marks it.
bool shown(const Application& application, const Node& node) {
    return has_state(node.states, state_visible) && (!application.has_showing || has_state(node.states, state_showing));
}

// Walks down from the windows of the applications that have no cache, a
// level of every one at once, into what is shown only.
void walk(sd_bus* bus, Tree& tree, std::vector<size_t> level, std::vector<size_t> applications) {
    // level and applications run in parallel: applications[i] owns node level[i]. Each round costs
    // one batch, however many applications are in it.
    for (size_t depth = 0; depth < deepest_walk && !level.empty() && tree.nodes.size() < most_nodes; ++depth) {
        std::vector<std::vector<ObjectRef>> children = describe(bus, tree, level);
        std::vector<size_t> next;
        std::vector<size_t> next_applications;
        for (size_t i = 0; i < level.size(); ++i) {
            // The children of what is not shown were already asked for with their parent, but are
            // not added, so the walk ends there.
            if (!shown(tree.applications[applications[i]], tree.nodes[level[i]])) continue;
            for (ObjectRef& child : children[i]) {
                // Added before the parent is looked up again by index: the append may have moved
                // the parent's node.
                size_t node = add_node(tree, std::move(child));
                tree.nodes[level[i]].children.push_back(node);
                next.push_back(node);
                next_applications.push_back(applications[i]);
            }
        }
        level = std::move(next);
        applications = std::move(next_applications);
    }
}

// Every application of the registry, with its toolkit, its process and
// either its cached tree or its windows.
Tree read_applications(sd_bus* bus, std::vector<bool>& cached) {
    Tree tree;
    // A batch of its own, because the calls of the next one need the roots it returns.
    CallBatch registry(bus);
    registry.add({"org.a11y.atspi.Registry", root_path}, accessible, "GetChildren");
    registry.wait();
    std::vector<ObjectRef> roots;
    read_objects(registry.reply(0), roots);

    CallBatch calls(bus);
    for (const ObjectRef& root : roots) {
        calls.add_property(root, "org.a11y.atspi.Application", "ToolkitName");
        calls.add_property(root, "org.a11y.atspi.Application", "Version");
        // Asked of the bus itself, which knows the process behind each connection, rather than of
        // the application.
        calls.add({"org.freedesktop.DBus", "/org/freedesktop/DBus"}, "org.freedesktop.DBus",
                  "GetConnectionUnixProcessID",
                  [&root](sd_bus_message* message) { return sd_bus_message_append(message, "s", root.bus.c_str()); });
        calls.add({root.bus, "/org/a11y/atspi/cache"}, "org.a11y.atspi.Cache", "GetItems");
        calls.add(root, accessible, "GetChildren");
    }
    calls.wait();
    for (size_t i = 0; i < roots.size(); ++i) {
        // Five replies a root, in the order of the calls above: toolkit, version, process, cache,
        // children.
        Application application{roots[i], read_variant_text(calls.reply(5 * i)), read_variant_text(calls.reply(5 * i + 1)),
                                0, false, true, {}};
        // pid stays 0 when the bus gives none.
        if (sd_bus_message* pid = calls.reply(5 * i + 2)) sd_bus_message_read(pid, "u", &application.pid);
        std::string toolkit = application.toolkit;
        // Lowers ASCII letters, so that "GTK" and "gtk" compare alike.
        std::transform(toolkit.begin(), toolkit.end(), toolkit.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
        // GTK 4 gives extents within the window and marks nothing as shown.
        bool gtk4 = toolkit == "gtk" && application.version.rfind("4.", 0) == 0;
        application.window_relative = gtk4;
        application.has_showing = !gtk4;
        bool from_cache = take_cache(tree, application, calls.reply(5 * i + 3));
        if (!from_cache) {
            std::vector<ObjectRef> windows;
            read_objects(calls.reply(5 * i + 4), windows);
            // These windows have nothing but their ref yet; read_elements describes them before it
            // looks at their states.
            for (ObjectRef& window : windows) application.windows.push_back(add_node(tree, std::move(window)));
        }
        // Kept in step with tree.applications: one entry each, at the same index.
        cached.push_back(from_cache);
        tree.applications.push_back(std::move(application));
    }
    return tree;
}

// All three are indexes: node and window into Tree::nodes, application into Tree::applications.
struct Candidate {
    size_t node;
    size_t application;
    size_t window;
};

// What is worth an agent's attention: what has a name, takes the focus or input, or holds a value.
bool worth_keeping(const Node& node) {
    return !node.name.empty() || has_state(node.states, state_focusable) || has_state(node.states, state_editable) ||
           role_has_value(node.role);
}

// GTK 4 names a widget without a name by its class (GtkEntry, GtkBox): no name for an agent.
bool is_class_name(const std::string& name) {
    // A capital must follow the prefix: "GtkEntry" is a class name, while "Gtk", "Gtkx" and "Gtk
    // Demo" are kept as real names.
    if (name.size() < 4 || name.compare(0, 3, "Gtk") != 0 || name[3] < 'A' || name[3] > 'Z') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

// Goes depth first, a parent before its children, which gives the order in which elements are
// reported. What is not shown cuts off everything under it, and the depth bound ends a cycle that
// a cache may contain.
void gather(Tree& tree, const Application& application, size_t application_index, size_t window, size_t node,
            size_t depth, std::vector<Candidate>& out) {
    // The reference stays good through the recursion because gather adds no node.
    Node& here = tree.nodes[node];
    if (!shown(application, here) || depth > deepest_walk) return;
    // Cleared before worth_keeping is asked, so a plain box called GtkBox is not kept for its
    // name; an entry kept for other reasons can then take its label's name.
    if (!application.has_showing && is_class_name(here.name)) here.name.clear();
    if (worth_keeping(here)) out.push_back({node, application_index, window});
    for (size_t child : here.children) gather(tree, application, application_index, window, child, depth + 1, out);
}

struct Extents {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

}  // namespace

// Fails only when no accessibility bus can be opened. An application or object that does not
// answer is left out or reported with less, so an empty list is a success.
int read_elements(const morvik_elements_query& query, morvik_elements_answer& answer, morvik_message failure) {
    std::string why;
    platform::SdBusRef bus = open_accessibility_bus(query, why);
    if (!bus) {
        platform::write_message(failure, why.c_str());
        return 1;
    }
    std::vector<bool> cached;
    Tree tree = read_applications(bus.get(), cached);
    for (Application& application : tree.applications)
        if (query.extents_window_relative != 0) application.window_relative = true;

    // The windows of the applications without a cache described first, to choose among all windows.
    std::vector<size_t> uncached_windows;
    for (size_t a = 0; a < tree.applications.size(); ++a)
        if (!cached[a])
            for (size_t window : tree.applications[a].windows) uncached_windows.push_back(window);
    // The active window(s), else every window that is shown.
    auto window_shown = [&](size_t a, size_t window) { return shown(tree.applications[a], tree.nodes[window]); };
    std::vector<std::pair<size_t, size_t>> chosen;  // application, window
    // The uncached windows' states are needed to choose: one level described.
    std::vector<std::vector<ObjectRef>> window_children = describe(bus.get(), tree, uncached_windows);
    bool all = query.scope == static_cast<int32_t>(platform::ElementScope::all_windows);
    // The first pass takes the active windows, or every shown one when all are asked for. The
    // second runs only if the first chose nothing, and then takes whatever is shown.
    for (int pass = 0; pass < 2 && chosen.empty(); ++pass)
        for (size_t a = 0; a < tree.applications.size(); ++a)
            for (size_t window : tree.applications[a].windows) {
                bool active = has_state(tree.nodes[window].states, state_active);
                if (window_shown(a, window) && (all || pass == 1 || active)) chosen.emplace_back(a, window);
            }
    // Down the chosen uncached windows.
    std::vector<size_t> level;
    std::vector<size_t> level_applications;
    // window_children[i] belongs to uncached_windows[i], so the children already fetched for
    // choosing serve as the first level of the walk. Cached windows have theirs in the tree.
    for (size_t i = 0; i < uncached_windows.size(); ++i) {
        size_t window = uncached_windows[i];
        auto is_this = [&](const std::pair<size_t, size_t>& c) { return c.second == window; };
        auto choice = std::find_if(chosen.begin(), chosen.end(), is_this);
        // A window that was not chosen costs no further calls.
        if (choice == chosen.end()) continue;
        for (ObjectRef& child : window_children[i]) {
            size_t node = add_node(tree, std::move(child));
            tree.nodes[window].children.push_back(node);
            level.push_back(node);
            level_applications.push_back(choice->first);
        }
    }
    walk(bus.get(), tree, std::move(level), std::move(level_applications));

    std::vector<Candidate> candidates;
    for (auto [a, window] : chosen) gather(tree, tree.applications[a], a, window, window, 0, candidates);

    // Extents, texts, values and labels of every candidate at once.
    CallBatch details(bus.get());
    // Indexes into the details batch; SIZE_MAX marks a call that was not made, and must be tested
    // before reply is used.
    struct Asked {
        size_t extents, text = SIZE_MAX, value = SIZE_MAX, relations = SIZE_MAX;
    };
    std::vector<Asked> asked;
    for (const Candidate& candidate : candidates) {
        const Node& node = tree.nodes[candidate.node];
        // The coordinate type for GetExtents: 0 for the screen, 1 for the window.
        uint32_t coordinates = tree.applications[candidate.application].window_relative ? 1 : 0;
        Asked one{details.add(node.ref, "org.a11y.atspi.Component", "GetExtents", [coordinates](sd_bus_message* m) {
            return sd_bus_message_append(m, "u", coordinates);
        })};
        // The text of a password field is not asked for, even when it is editable.
        if (node.role != role_password_text && has_state(node.states, state_editable))
            one.text = details.add(node.ref, "org.a11y.atspi.Text", "GetText",
                                   [](sd_bus_message* m) {
                                       // Never more than is kept; GTK 4 gives nothing for -1, "to the end".
                                       return sd_bus_message_append(m, "ii", 0,
                                                                    static_cast<int32_t>(text_characters + 1));
                                   });
        if (role_has_value(node.role)) one.value = details.add_property(node.ref, "org.a11y.atspi.Value", "CurrentValue");
        // Relations serve just to find a label, so a node with a name of its own is spared the
        // call.
        if (node.name.empty()) one.relations = details.add(node.ref, accessible, "GetRelationSet");
        asked.push_back(one);
    }
    details.wait();

    // The labels' names, all at once.
    CallBatch labels(bus.get());
    // Index of the label's call in labels for each candidate, or SIZE_MAX without one.
    std::vector<size_t> label_of(candidates.size(), SIZE_MAX);
    for (size_t i = 0; i < candidates.size(); ++i) {
        sd_bus_message* relations = asked[i].relations != SIZE_MAX ? details.reply(asked[i].relations) : nullptr;
        if (relations == nullptr || sd_bus_message_enter_container(relations, 'a', "(ua(so))") < 0) continue;
        uint32_t type = 0;
        // Stops at the first labelled-by relation that has a target, and takes its first target.
        // The targets must be read even for other relation types, to reach the end of the entry.
        while (label_of[i] == SIZE_MAX && sd_bus_message_enter_container(relations, 'r', "ua(so)") > 0) {
            std::vector<ObjectRef> targets;
            if (sd_bus_message_read(relations, "u", &type) >= 0 && read_objects(relations, targets) &&
                type == relation_labelled_by && !targets.empty())
                label_of[i] = labels.add_property(targets.front(), accessible, "Name");
            sd_bus_message_exit_container(relations);
        }
    }
    labels.wait();

    // Where each window of window-relative extents is, asked of the desktop
    // once a window (each ask lists every window), found or not.
    std::vector<std::optional<std::pair<double, double>>> origins(tree.nodes.size());
    // Kept apart from origins, so that a window the desktop could not find is not asked for again
    // at each of its elements.
    std::vector<bool> origin_asked(tree.nodes.size(), false);
    auto origin_of = [&](const Candidate& candidate) -> std::optional<std::pair<double, double>> {
        const Application& application = tree.applications[candidate.application];
        // Screen coordinates need no window, just the shift from the tree's origin to the
        // desktop's.
        if (!application.window_relative) return std::make_pair(query.origin_x, query.origin_y);
        std::optional<std::pair<double, double>>& origin = origins[candidate.window];
        if (!origin_asked[candidate.window] && query.window_origin != nullptr) {
            origin_asked[candidate.window] = true;
            double x = 0, y = 0;
            // Nonzero means found. The window's accessible name serves as the title to match, with
            // the process number.
            if (query.window_origin(static_cast<int32_t>(application.pid), tree.nodes[candidate.window].name.c_str(),
                                    &x, &y) != 0)
                origin = std::make_pair(x, y);
        }
        return origin;
    };

    struct Kept {
        std::string role, name, text;
        uint32_t states;
        int32_t x, y, width, height;
        bool window_relative, container;
    };
    std::vector<Kept> kept;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const Node& node = tree.nodes[candidates[i].node];
        Extents box;
        // An element without a readable box of positive size cannot be pointed at and is dropped.
        sd_bus_message* extents = details.reply(asked[i].extents);
        if (extents == nullptr ||
            sd_bus_message_read(extents, "(iiii)", &box.x, &box.y, &box.width, &box.height) < 0 || box.width <= 0 ||
            box.height <= 0)
            continue;
        std::optional<std::pair<double, double>> origin = origin_of(candidates[i]);
        // Without an origin the coordinates stay relative to the window, and the element is marked
        // so when it is kept.
        double x = box.x + (origin ? origin->first : 0);
        double y = box.y + (origin ? origin->second : 0);
        // On a screen from 0 to 1920, a box at x -50 of width 50 ends at 0 and is dropped; of
        // width 51 it shows one column and stays. A box of unknown origin cannot be judged and is
        // kept.
        if (origin && (x + box.width <= query.screen_x || y + box.height <= query.screen_y ||
                       x >= query.screen_x + query.screen_width || y >= query.screen_y + query.screen_height))
            continue;  // off the screen
        std::string name = node.name;
        if (name.empty() && label_of[i] != SIZE_MAX) name = read_variant_text(labels.reply(label_of[i]));
        std::string text;
        if (asked[i].text != SIZE_MAX) text = read_text(details.reply(asked[i].text));
        double value = 0;
        sd_bus_message* value_reply = asked[i].value != SIZE_MAX ? details.reply(asked[i].value) : nullptr;
        // A numeric value takes the place of any text; %g writes 50.0 as "50" and 0.25 as "0.25".
        if (value_reply != nullptr && sd_bus_message_read(value_reply, "v", "d", &value) >= 0) {
            char number[64];
            std::snprintf(number, sizeof number, "%g", value);
            text = number;
        }
        uint32_t states = 0;
        if (has_state(node.states, state_focused)) states |= platform::element_focused;
        if (has_state(node.states, state_checked)) states |= platform::element_checked;
        if (has_state(node.states, state_selected)) states |= platform::element_selected;
        if (has_state(node.states, state_expanded)) states |= platform::element_expanded;
        if (has_state(node.states, state_editable)) states |= platform::element_editable;
        // Disabled needs both states absent, so one of the two is enough to count as usable.
        if (!has_state(node.states, state_enabled) && !has_state(node.states, state_sensitive))
            states |= platform::element_disabled;
        // One character more than the limit was asked for; shortened brings the text down to it,
        // also where an application sent more than asked.
        kept.push_back({role_name(node.role), std::move(name), shortened(std::move(text)), states,
                        static_cast<int32_t>(x), static_cast<int32_t>(y), box.width, box.height, !origin,
                        role_is_container(node.role)});
    }

    // The last focused element; Chromium marks its documents focused too,
    // hidden ones among them: what is inside a page or a window wins.
    std::optional<size_t> focused;
    // A later focused element replaces the held one unless it is a container and the held one is
    // not. With a document, a field, then another document, the field replaces the first and the
    // second does not replace the field.
    for (size_t i = 0; i < kept.size(); ++i)
        if ((kept[i].states & platform::element_focused) != 0 &&
            (!focused || !kept[i].container || kept[*focused].container))
            focused = i;
    size_t first = 0;
    // The cap applies to what is reported, not to the search for the focus above.
    size_t end = std::min<size_t>(kept.size(), query.cap);
    if (query.scope == static_cast<int32_t>(platform::ElementScope::focused_only)) {
        // A single element, even one beyond the cap; with nothing focused the range is 0 to 0 and
        // nothing is reported.
        first = focused.value_or(0);
        end = focused ? first + 1 : 0;
    }
    answer = {0, 0, 0};
    // With 250 kept and a cap of 100, 100 is less than 250 and the answer is capped; with a cap of
    // 250 or more it is not.
    answer.capped = end - first < kept.size() && query.scope != static_cast<int32_t>(platform::ElementScope::focused_only);
    for (size_t i = first; i < end; ++i) {
        const Kept& one = kept[i];
        // The pointers lead into kept, which outlives the callback, but the receiver must copy
        // what it wants to hold on to.
        morvik_element element{one.role.c_str(), one.name.c_str(), one.text.c_str(), one.states, one.x, one.y,
                               one.width, one.height, one.window_relative ? 1 : 0};
        query.element(query.context, &element);
    }
    // The index counts from the first reported element, so it is 0 when just the focused one is
    // asked for. A focus beyond the cap leaves has_focused at 0, since its index would name
    // nothing the caller received.
    if (focused && *focused >= first && *focused < end) {
        answer.has_focused = 1;
        answer.focused = static_cast<uint32_t>(*focused - first);
    }
    return 0;
}

}  // namespace atspi
