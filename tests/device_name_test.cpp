// A device's model_name as a notification body: characters only, bounded.
#include "device_name.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// U+FFFD in its three UTF-8 bytes, spelled in hex so that the expected texts do not depend on the
// source encoding.
constexpr std::string_view fffd = "\xef\xbf\xbd";
constexpr std::string_view ellipsis = "\xe2\x80\xa6";

// Joins that many copies of text, which may hold several bytes or characters; zero copies give an
// empty string.
std::string repeated(std::string_view text, std::size_t times) {
  std::string result;
  for (std::size_t i = 0; i < times; ++i) result += text;
  return result;
}

// One row of a table: in goes to the function under test and want is compared byte for byte. name
// becomes part of the test's name, so within a table it must be unique and hold only letters,
// digits and underscores.
struct text_case {
  std::string_view name;
  std::string in;
  std::string want;
  // GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages,
  // not the raw bytes, which may be control characters or invalid UTF-8.
  friend void PrintTo(const text_case& c, std::ostream* os) { *os << c.name; }
};

class Controls : public testing::TestWithParam<text_case> {};

// One replacement stands for one character, not for one byte: the C1 row has six bytes but wants
// three replacements.
TEST_P(Controls, BecomeTheReplacementCharacter) {
  EXPECT_EQ(without_controls(GetParam().in), GetParam().want);
}

// The Nul row gives its length of 3, since a std::string made from the bare literal would end at
// the NUL. In the Escape row only the ESC byte is a control, so "[31mb" stays as plain text.
INSTANTIATE_TEST_SUITE_P(
    Table, Controls,
    testing::Values(text_case{"Plain", "MX Master 3", "MX Master 3"},
                    text_case{"Newline", "a\nb", "a" + std::string(fffd) + "b"},
                    text_case{"TabAndReturn", "a\t\rb", "a" + repeated(fffd, 2) + "b"},
                    text_case{"Nul", std::string("a\0b", 3), "a" + std::string(fffd) + "b"},
                    text_case{"Escape", "a\x1b[31mb", "a" + std::string(fffd) + "[31mb"},
                    text_case{"UnitSeparator", "\x1f", std::string(fffd)},
                    text_case{"Delete", "\x7f", std::string(fffd)},
                    // C1 controls: U+0080, U+0085 (a White_Space too), U+009F.
                    text_case{"C1", "\xc2\x80\xc2\x85\xc2\x9f", repeated(fffd, 3)},
                    // The first characters past each range stay.
                    text_case{"Neighbours", " ~\xc2\xa0\xc3\xa9", " ~\xc2\xa0\xc3\xa9"},
                    text_case{"FourBytes", "\xf0\x9f\x96\xb1", "\xf0\x9f\x96\xb1"}),
    [](const auto& info) { return std::string(info.param.name); });

class Bound : public testing::TestWithParam<text_case> {};

// The ellipsis counts towards the limit: 65 characters become 63 and the ellipsis, 64 in all,
// while exactly 64 stay whole.
TEST_P(Bound, KeepsAtMost64Characters) {
  EXPECT_EQ(bounded(GetParam().in, longest_name), GetParam().want);
}

// The wide rows tell a limit on characters from one on bytes: 100 two-byte characters are cut to
// 63, which is 126 bytes, plus 3 for the ellipsis, so 129 bytes pass as 64 characters.
INSTANTIATE_TEST_SUITE_P(
    Table, Bound,
    testing::Values(text_case{"Empty", "", ""}, text_case{"Short", "MX", "MX"},
                    text_case{"Exactly64", repeated("a", 64), repeated("a", 64)},
                    text_case{"65", repeated("a", 65), repeated("a", 63) + std::string(ellipsis)},
                    text_case{"127Bytes", repeated("a", 127),
                              repeated("a", 63) + std::string(ellipsis)},
                    // Characters, not bytes: 64 two-byte ones stay, and a cut never
                    // falls inside one.
                    text_case{"64TwoByte", repeated("\xc3\xa9", 64), repeated("\xc3\xa9", 64)},
                    text_case{"100TwoByte", repeated("\xc3\xa9", 100),
                              repeated("\xc3\xa9", 63) + std::string(ellipsis)},
                    text_case{"FourByte", repeated("\xf0\x9f\x96\xb1", 70),
                              repeated("\xf0\x9f\x96\xb1", 63) + std::string(ellipsis)}),
    [](const auto& info) { return std::string(info.param.name); });

class Escape : public testing::TestWithParam<text_case> {};

// The text must show on screen as it was, so whatever already looks like an escape is escaped once
// more.
TEST_P(Escape, ShowsEveryCharacterAsItself) {
  EXPECT_EQ(escaped_for_body(GetParam().in), GetParam().want);
}

// "&amp;" must become "&amp;amp;", or the reader would see a bare "&". In C++ source each
// backslash is written twice: the Octal row goes in as \074b\076 and comes out with both
// backslashes doubled. Quotes stay, since they are not special in text outside a tag.
INSTANTIATE_TEST_SUITE_P(
    Table, Escape,
    testing::Values(text_case{"Plain", "MX Master 3", "MX Master 3"},
                    text_case{"Bold", "<b>x</b>", "&lt;b&gt;x&lt;/b&gt;"},
                    text_case{"Link", "<a href=\"u\">", "&lt;a href=\"u\"&gt;"},
                    text_case{"Ampersand", "a & b", "a &amp; b"},
                    text_case{"Entity", "&amp;", "&amp;amp;"},
                    // notify-send turns \074 into "<" and \n into a newline.
                    text_case{"Octal", "\\074b\\076", "\\\\074b\\\\076"},
                    text_case{"Backslash", "a\\", "a\\\\"}, text_case{"Quotes", "'\"", "'\""}),
    [](const auto& info) { return std::string(info.param.name); });

class Body : public testing::TestWithParam<text_case> {};

// Runs the steps together; several rows have the right result only if the steps come in the right
// order.
TEST_P(Body, IsTheNameCleanedBoundedAndEscaped) {
  EXPECT_EQ(device_name_body(GetParam().in), GetParam().want);
}

// U+0085 is both white space and a control, so WhiteSpaceOnly comes out empty only if trimming
// precedes the replacement of controls. In the Invalid row \xff can start no character and \xc3
// lacks its second byte, which makes two replacements, and the "(" after them is kept.
INSTANTIATE_TEST_SUITE_P(
    Table, Body,
    testing::Values(text_case{"AsSysfsHasIt", "Logitech MX Master 3\n", "Logitech MX Master 3"},
                    text_case{"Empty", "", ""}, text_case{"Newline", "\n", ""},
                    text_case{"WhiteSpaceOnly", " \t\n\xe3\x80\x80\xc2\x85\n", ""},
                    text_case{"InnerNewline", "MX\nMaster\n", "MX" + std::string(fffd) + "Master"},
                    text_case{"InnerTab", "MX\tMaster", "MX" + std::string(fffd) + "Master"},
                    // Each invalid byte is one replacement; the white space around stays trimmed.
                    text_case{"Invalid", " MX\xff\xc3(\n", "MX" + repeated(fffd, 2) + "("},
                    text_case{"OnlyInvalid", "\xff", std::string(fffd)},
                    text_case{"OnlyControl", "\x01", std::string(fffd)},
                    text_case{"Markup", "<b>MX</b> & <i>", "&lt;b&gt;MX&lt;/b&gt; &amp; &lt;i&gt;"},
                    text_case{"Options", "--urgency=low\n", "--urgency=low"},
                    // Bounded before escaping: 64 characters, each "<", become 256 bytes.
                    text_case{"BoundThenEscape", repeated("<", 70),
                              repeated("&lt;", 63) + std::string(ellipsis)},
                    text_case{"Escape63", repeated("<", 64), repeated("&lt;", 64)},
                    // Trimmed before bounding: trailing blanks do not count.
                    text_case{"TrimThenBound", repeated("a", 64) + "   \n", repeated("a", 64)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
