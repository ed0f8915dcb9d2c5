/*
 * Runs one table row on a fresh simulated desktop and compares exit status, both outputs and the
 * log; the two narrower kinds of row are widened to a full row and share that check.
 */
#include "tests/e2e/one_shot_case.h"

#include <gtest/gtest.h>

#include "tests/e2e/sim_run.h"

void check_one_shot(const OneShotCase& c) {
    SimSetup setup;
    for (const auto& [name, value] : c.settings) setup.set(name, value);
    Outcome outcome = run_sim(setup, c.args);
    EXPECT_EQ(outcome.exit_status, c.status);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(setup.log(), c.log);
}

void check_events(const EventCase& c) {
    check_one_shot({c.name, c.settings, c.args, 0, "", "", trusted_then(c.events)});
}

void check_failure(const FailureCase& c) {
    check_one_shot({c.name, c.settings, c.args, 1, "", c.message + "\n", {"trusted? yes"}});
}
