// Linked into every program of a MORVIK_SANITIZE build, so that the settings
// hold in the tool's own processes too, which tests start with environments of
// their own. Any report ends the process, and goes to a file of the build's
// sanitizer-reports/ folder, which scripts/test reads after the suite: a report
// from a child whose output no test looks at still fails the run.

#define MORVIK_REPORTS "log_path=" MORVIK_SANITIZER_REPORTS "/report"

extern "C" [[gnu::used]] const char* __asan_default_options() {
    return "halt_on_error=1:check_initialization_order=1:detect_stack_use_after_return=1:detect_leaks=1:" MORVIK_REPORTS;
}

extern "C" [[gnu::used]] const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1:" MORVIK_REPORTS;
}
