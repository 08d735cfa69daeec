/*
 * Checks the two text forms a reminder depends on: the moment, written in month/day/year style and
 * parsed back, and the argument line that carries that moment with the product, language, country
 * and address. Times are local, so each test fixes the time zone before it builds or formats one.
 */
#include "register/reminder.h"

#include <gtest/gtest.h>

#include "platform/testing.h"
#include "register/wizard_state.h"

namespace register_wizard {
namespace {

// Builds a local time from ordinary calendar numbers; std::tm counts years from 1900 and months
// from 0.
std::time_t Local(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // Leaves it to mktime to decide whether daylight saving time applies.
  t.tm_isdst = -1;
  return std::mktime(&t);
}

TEST(ReminderMoment, WrittenInTheRegionalFormAndReadBack) {
  platform::testing::ScopedEnv tz("TZ", "UTC");
  // Makes the C library take up the TZ value just set.
  tzset();
  // Midnight exactly is written as the date alone, while one second later it is 12:00:01 AM. Both
  // forms must parse back to the same moment.
  const std::pair<std::time_t, const char*> cases[] = {
      {Local(2003, 12, 18, 15, 45, 10), "12/18/2003 3:45:10 PM"},
      {Local(2003, 12, 18, 0, 0, 0), "12/18/2003"},
      {Local(2027, 1, 5, 0, 0, 1), "1/5/2027 12:00:01 AM"},
      {Local(2027, 1, 5, 12, 30, 0), "1/5/2027 12:30:00 PM"},
  };
  for (const auto& [moment, text] : cases) {
    EXPECT_EQ(FormatReminderMoment(moment), text);
    EXPECT_EQ(ParseReminderMoment(text), moment) << text;
  }
  EXPECT_EQ(ParseReminderMoment("  1/5/2027 12:30:00 PM "), Local(2027, 1, 5, 12, 30, 0));
  // A time needs its seconds and an AM or PM, with hours in the twelve-hour range. Dates must
  // exist, so February 30 is refused, and nothing may follow the PM.
  for (const char* bad : {"", "2/30/2027", "13/1/2027", "1/5/2027 13:00:00 PM", "1/5/2027 1:00",
                          "1/5/2027 1:00:00", "tomorrow", "2027-01-05", "1/5/2027 1:00:00 PMx"}) {
    EXPECT_FALSE(ParseReminderMoment(bad).has_value()) << bad;
  }
}

TEST(ReminderMoment, ArgumentsCarryTheFourValuesEvenWhenEmpty) {
  platform::testing::ScopedEnv tz("TZ", "UTC");
  tzset();
  WizardState state;
  state.GameName = "Game 2";
  state.LanguageName = "French";
  state.SubmitUrl = "https://h/r.asp";
  EXPECT_EQ(ReminderArguments(state, Local(2003, 12, 18, 15, 45, 10)),
            "/12/18/2003 3:45:10 PM /game=Game 2 /language=French /country= /url=https://h/r.asp");

  // A typed value cannot open a key of its own, nor carry a control character.
  state.GameName = "X  /url=http://elsewhere\t";
  EXPECT_EQ(ReminderArguments(state, Local(2003, 12, 18, 15, 45, 10)),
            "/12/18/2003 3:45:10 PM /game=X/url=http://elsewhere /language=French /country= "
            "/url=https://h/r.asp");
}

}  // namespace
}  // namespace register_wizard
