// Names parameterised cases after the `name` field of their table row, so a
// failure says which row it was.
#pragma once

#include <string>

#include <gtest/gtest.h>

template <class Case>
std::string case_name(const testing::TestParamInfo<Case>& row) {
    return row.param.name;
}
