// A power supply's attributes, for a battery id as qirsa takes it.
#include "power_supply.hpp"

#include <gtest/gtest.h>

namespace {

TEST(AttributePath, TakesTheIdAsGiven) {
  EXPECT_EQ(attribute_path("hid-aa:bb-battery", "scope"),
            "/sys/class/power_supply/hid-aa:bb-battery/scope");
  EXPECT_EQ(attribute_path("../../../tmp/x", "model_name"),
            "/sys/class/power_supply/../../../tmp/x/model_name");
}

}  // namespace
