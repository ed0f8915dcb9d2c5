// Chromium as people run it, a window on the X display (not headless), showing
// a page that is one text area with the keyboard focus, read back over the
// DevTools pipe. Its profile, cache and home are a fresh directory of its own,
// removed with it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

#include "tests/clients/devtools_pipe.h"
#include "tests/clients/text_field.h"
#include "tests/support/temporary_directory.h"

class ChromiumTextArea : public TextField {
public:
    // Starts `chromium` (looked up in PATH) on display and returns once the
    // page has loaded, its window has the keyboard focus and the text area is
    // the focused element. Throws when it cannot start or does not get there.
    explicit ChromiumTextArea(const std::string& display);
    ~ChromiumTextArea() override;
    ChromiumTextArea(const ChromiumTextArea&) = delete;
    ChromiumTextArea& operator=(const ChromiumTextArea&) = delete;

    std::optional<std::string> line_typed(std::chrono::milliseconds wait) override;

private:
    // The value of the expression in the page, promises awaited.
    nlohmann::json evaluate(const std::string& expression, DevtoolsPipe::Deadline deadline);
    // The end of what the browser wrote on its standard output and error.
    std::string log_tail() const;
    void start(const std::string& display);
    void stop();

    TemporaryDirectory home_{"morvik-chromium"};
    pid_t pid_ = -1;
    std::optional<DevtoolsPipe> devtools_;
    std::string session_;
};
