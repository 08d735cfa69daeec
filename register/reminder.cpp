#include "register/reminder.h"

#include <charconv>
#include <cstdio>

#include "register/wizard_state.h"

namespace register_wizard {

namespace {

// Reads an unsigned number of 1 to `max_digits` digits at the front of `text`.
std::optional<int> TakeNumber(std::string_view& text, std::size_t max_digits) {
  std::size_t length = 0;
  while (length < text.size() && length < max_digits && text[length] >= '0' &&
         text[length] <= '9') {
    ++length;
  }
  if (length == 0) return std::nullopt;
  int value = 0;
  std::from_chars(text.data(), text.data() + length, value);
  text.remove_prefix(length);
  return value;
}

bool Take(std::string_view& text, std::string_view expected) {
  if (!text.starts_with(expected)) return false;
  text.remove_prefix(expected.size());
  return true;
}

}  // namespace

std::string FormatReminderMoment(std::time_t moment) {
  std::tm local{};
  localtime_r(&moment, &local);
  char text[64];
  std::snprintf(text, sizeof text, "%d/%d/%d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900);
  std::string out = text;
  if (local.tm_hour == 0 && local.tm_min == 0 && local.tm_sec == 0) return out;
  int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
  std::snprintf(text, sizeof text, " %d:%02d:%02d %s", hour, local.tm_min, local.tm_sec,
                local.tm_hour < 12 ? "AM" : "PM");
  return out + text;
}

std::optional<std::time_t> ParseReminderMoment(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  std::tm local{};
  std::optional<int> month = TakeNumber(text, 2);
  if (!month || !Take(text, "/")) return std::nullopt;
  std::optional<int> day = TakeNumber(text, 2);
  if (!day || !Take(text, "/")) return std::nullopt;
  std::optional<int> year = TakeNumber(text, 4);
  if (!year) return std::nullopt;
  if (!text.empty()) {
    if (!Take(text, " ")) return std::nullopt;
    std::optional<int> hour = TakeNumber(text, 2);
    if (!hour || !Take(text, ":")) return std::nullopt;
    std::optional<int> minute = TakeNumber(text, 2);
    if (!minute || !Take(text, ":")) return std::nullopt;
    std::optional<int> second = TakeNumber(text, 2);
    if (!second || !Take(text, " ")) return std::nullopt;
    bool pm = text == "PM";
    if ((!pm && text != "AM") || *hour < 1 || *hour > 12 || *minute > 59 || *second > 59) {
      return std::nullopt;
    }
    local.tm_hour = *hour % 12 + (pm ? 12 : 0);
    local.tm_min = *minute;
    local.tm_sec = *second;
  }
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *year < 1900) return std::nullopt;
  local.tm_year = *year - 1900;
  local.tm_mon = *month - 1;
  local.tm_mday = *day;
  local.tm_isdst = -1;
  std::tm check = local;
  std::time_t moment = std::mktime(&local);
  // mktime moves 2/30 to 3/2; a day the month lacks is not a date.
  if (moment == -1 || local.tm_mday != check.tm_mday || local.tm_mon != check.tm_mon) {
    return std::nullopt;
  }
  return moment;
}

namespace {

// The values travel unquoted: a blank before a "/" inside one (a product name the buyer typed,
// say) would open a key of its own when the reminder starts the wizard again, and a control
// character has no place on a command line.
std::string ArgumentValue(const std::string& value) {
  std::string clean;
  for (char c : value) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) continue;
    if (c == '/') {
      while (!clean.empty() && clean.back() == ' ') clean.pop_back();
    }
    clean += c;
  }
  return clean;
}

}  // namespace

std::string ReminderArguments(const WizardState& state, std::time_t moment) {
  return "/" + FormatReminderMoment(moment) + " /game=" + ArgumentValue(state.GameName) +
         " /language=" + ArgumentValue(state.LanguageName) +
         " /country=" + ArgumentValue(state.CountryName) +
         " /url=" + ArgumentValue(state.SubmitUrl);
}

}  // namespace register_wizard
