// Which power supplies get a qirsa@ instance, and the call that starts them.
#include "instance.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;

struct name_case {
  std::string name;
  bool instance;
};

const name_case name_cases[] = {
    {"BAT0", true},
    {"macsmc-battery", true},
    {"hid-aa:bb:cc:dd:ee:ff-battery", true},
    {"hid-0005:046D:B01A.0004-battery", true},
    {"", false},
    // A space would split the unit's name, an escape spell another's.
    {"hid-x sys-subsystem-power_supply-devices-hid-aa:bb:cc:dd:ee:ff-battery", false},
    {"hid-a\\x3ab-battery", false},
    {"a/b", false},
    {"a@b", false},
    {"hid-\xc3\xa9-battery", false},
    // qirsa@NAME.service within systemd's 255 characters, and one past them.
    {std::string(241, 'a'), true},
    {std::string(242, 'a'), false},
};

class InstanceName : public testing::TestWithParam<name_case> {};

TEST_P(InstanceName, IsTheRulesSetOfCharacters) {
  EXPECT_EQ(is_instance_name(GetParam().name), GetParam().instance);
}

INSTANTIATE_TEST_SUITE_P(Names, InstanceName, testing::ValuesIn(name_cases));

TEST(StartArguments, StartEachInstanceWithoutWaiting) {
  EXPECT_THAT(start_arguments({"BAT0", "hid-aa:bb-battery"}),
              ElementsAre("systemctl", "--user", "--no-block", "start", "qirsa@BAT0.service",
                          "qirsa@hid-aa:bb-battery.service"));
}

}  // namespace
