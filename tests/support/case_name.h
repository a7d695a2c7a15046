#pragma once
// A table case's `name` as its test's name, for INSTANTIATE_TEST_SUITE_P.
#include <gtest/gtest.h>

#include <string>

template <typename Case>
std::string case_name(const testing::TestParamInfo<Case>& param)
{
    return param.param.name;
}
