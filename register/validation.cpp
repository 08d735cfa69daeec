/*
 * Walks the window's text boxes and treats those with a suitable name as rules for other controls.
 * isDataValid splits each name at its underscores and hands the parts to Check, which uses the
 * wizard step, the page and the number of parts to decide whether the rule belongs to the page on
 * show. Format and age codes go to CheckCode, while required flags and choices are tested in Check
 * itself. The outcome travels in two ways: false ends the walk, and the message and age flag stay
 * in WizardState. The parsing helpers return nullopt for unreadable input, so each caller decides
 * whether that passes.
 */
#include "register/validation.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>
#include <vector>

#include "platform/clock.h"
#include "platform/codepage.h"
#include "register/settings_document.h"
#include "register/text_case.h"

namespace register_wizard {

namespace {

// The oldest year the date parser of the original platform took.
constexpr int kFirstYear = 1753;

// Empty parts are kept, so the number of parts is the number of separators plus one: "a__b" gives
// three parts and an empty text gives one. The callers rely on this when they compare the number
// of parts.
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t hit = text.find(separator, start);
    parts.emplace_back(text.substr(start, hit == std::string_view::npos ? hit : hit - start));
    if (hit == std::string_view::npos) return parts;
    start = hit + 1;
  }
}

// The whole trimmed text must be used up, so "12a", an empty text and a value too large for long
// all give nullopt.
std::optional<long> WholeNumber(std::string_view text) {
  std::string trimmed = Trim(text);
  long value = 0;
  auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
  if (trimmed.empty() || error != std::errc() || end != trimmed.data() + trimmed.size()) {
    return std::nullopt;
  }
  return value;
}

// A number as the platform's number test takes it: a sign, digits and a decimal point.
std::optional<double> Number(std::string_view text) {
  std::string trimmed = Trim(text);
  std::string_view digits = trimmed;
  bool negative = false;
  // The sign is taken off by hand because from_chars does not accept a leading plus.
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  // This filter also keeps out "inf" and "nan", which from_chars would read as numbers.
  if (digits.empty() || digits.find_first_not_of("0123456789.") != std::string_view::npos) {
    return std::nullopt;
  }
  double value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                      std::chars_format::fixed);
  // For "1.2.3" the conversion stops at the second point, so the end test refuses it. A lone "."
  // fails in the conversion itself.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return negative ? -value : value;
}

bool IsLetterRange(char32_t c) {
  return c >= U'A' && c <= U'z';
}

bool IsDigit(char32_t c) {
  return c >= U'0' && c <= U'9';
}

// The character's single byte in the ANSI code page; below 128 for a character the code page
// lacks (it becomes "?").
unsigned AnsiCode(char32_t c) {
  std::string bytes = platform::codepage::Ansi().FromUtf8(Utf8Of(c));
  // A result that is not exactly one byte counts as "?" (63), which puts it below the limit of 128
  // that the "a" code uses.
  if (bytes.size() != 1) return '?';
  return static_cast<unsigned char>(bytes[0]);
}

bool PassesMail(const std::u32string& v) {
  if (v.size() < 5 || v.find(U' ') != std::u32string::npos) return false;
  std::size_t at = v.find(U'@');
  if (at == std::u32string::npos || at < 1) return false;
  std::size_t dot = v.rfind(U'.');
  return dot != std::u32string::npos && dot >= at + 2;
}

// The length limits count signs and spaces as well as digits.
bool PassesPhone(const std::u32string& v) {
  if (v.size() < 6 || v.size() > 40) return false;
  for (char32_t c : v) {
    if (!IsDigit(c) && std::u32string_view(U"+()*-/ ").find(c) == std::u32string_view::npos) {
      return false;
    }
  }
  return true;
}

// Letters and digits alternate, with an optional space in the middle: "K1A 0B1" loses its space
// and is tested as "K1A0B1". The text is taken by value because it is altered here.
bool PassesPostcode(std::u32string v) {
  if (v.size() == 7 && v[3] == U' ') v.erase(3, 1);
  if (v.size() != 6) return false;
  return IsLetterRange(v[0]) && IsLetterRange(v[2]) && IsLetterRange(v[4]) && IsDigit(v[1]) &&
         IsDigit(v[3]) && IsDigit(v[5]);
}

// Age counts calendar years only: born on 31 December counts a full year on 1 January. A
// minimum that does not fit 16 bits is never reached.
bool AgeAtLeast(const Date& born, double minimum, const Date& today) {
  // In the default rounding mode a half goes to the even neighbour, so 17.5 becomes 18 and 18.5
  // becomes 18 as well.
  double rounded = std::nearbyint(minimum);
  if (rounded < std::numeric_limits<std::int16_t>::min() ||
      rounded > std::numeric_limits<std::int16_t>::max()) {
    return false;
  }
  return today.year - born.year >= rounded;
}

// The "d" rule, and the minimum age when `minimum` is given.
CodeResult CheckBirthDate(std::string_view value, const Date& today,
                          std::optional<double> minimum) {
  std::optional<Date> date = ParseDate(value);
  // The date itself is judged before the age, so an unreadable or future date gives Fail and not
  // TooYoung. Dates compare by year, then month, then day.
  if (!date || date->year < kFirstYear || *date > today) return CodeResult::Fail;
  if (minimum && !AgeAtLeast(*date, *minimum, today)) return CodeResult::TooYoung;
  return CodeResult::Pass;
}

}  // namespace

Date Today() {
  std::time_t now = platform::clock::WallTime();
  std::tm local{};
  localtime_r(&now, &local);
  // The C library counts years from 1900 and months from 0.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::optional<Date> ParseDate(std::string_view text) {
  std::vector<std::string> parts = Split(text, '/');
  if (parts.size() != 3) return std::nullopt;
  long numbers[3] = {};
  for (int i = 0; i < 3; ++i) {
    const std::string& part = parts[static_cast<std::size_t>(i)];
    // Allowing at most four digits and nothing else means stol below can neither throw nor
    // overflow. Signs and spaces are refused too.
    if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos ||
        part.size() > 4) {
      return std::nullopt;
    }
    numbers[i] = std::stol(part);
  }
  Date date{static_cast<int>(numbers[0]), static_cast<int>(numbers[1]),
            static_cast<int>(numbers[2])};
  // The month must be checked before it is used as an index into kDays.
  if (date.year < 1 || date.month < 1 || date.month > 12 || date.day < 1) return std::nullopt;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
  // February 2000 has 28 + 1 days because 2000 divides by 400; February 1900 has 28.
  int days = kDays[date.month - 1] + (date.month == 2 && leap ? 1 : 0);
  if (date.day > days) return std::nullopt;
  return date;
}

CodeResult CheckCode(std::string_view code, std::string_view value, const Date& today) {
  std::u32string v = CodePoints(value);
  auto result = [](bool pass) { return pass ? CodeResult::Pass : CodeResult::Fail; };
  // An empty value passes "n" and "a", since the loops find nothing to refuse. Whether a field may
  // stay empty is decided by the required flags in Check.
  if (code == "n") {
    for (char32_t c : v) {
      if (!IsDigit(c)) return CodeResult::Fail;
    }
    return CodeResult::Pass;
  }
  if (code == "a") {
    for (char32_t c : v) {
      if (!IsLetterRange(c) && AnsiCode(c) < 128) return CodeResult::Fail;
    }
    return CodeResult::Pass;
  }
  if (code == "u") return result(!v.empty() && IsLetterRange(v[0]));
  if (code == "m") return result(PassesMail(v));
  if (code == "p") return result(PassesPhone(v));
  if (code == "z") return result(PassesPostcode(v));
  if (code == "d") return CheckBirthDate(value, today, std::nullopt);
  // A numeric code such as "16" applies the same date tests as "d" and then asks for that minimum
  // age.
  if (std::optional<double> minimum = Number(code)) return CheckBirthDate(value, today, minimum);
  return CodeResult::Pass;  // "@", "" and every unknown code
}

namespace {

// One pass of the check; remembers what the failing rule reported.
class Check {
 public:
  // Just references are kept, so the state, the controls and the date must outlive the object. In
  // isDataValid they do, being its own parameters.
  Check(WizardState& state, Controls& controls, const Date& today)
      : state_(state), controls_(controls), today_(today) {}

  // False when the companion's rule fails.
  bool Companion(std::size_t companion, const std::vector<std::string>& parts) {
    const std::string& container = controls_.Container(companion);
    std::int16_t step = state_.WizardStep;
    if (step == kStepPages && state_.PageIndex == 0 && container == "frmPages(0)") {
      // Two parts name a fixed field and its rule, as in "txtName_patten". Objects described by
      // the page have four parts in their own name, so their companions have five.
      if (parts.size() == 2) return FixedField(companion, parts);
      // Objects placed on the user-information page itself are checked when it is left, like
      // those of a questionnaire page (the buyer has seen them by then).
      if (parts.size() == 5) return PageObject(companion, parts, false);
      return true;
    }
    if (step == kStepWelcome && container == "frmWelcome") {
      if (parts.size() != 5 || (parts[2] != "dat" && parts[2] != "txt")) return true;
      return PageObject(companion, parts, true);
    }
    // The second part of the name is the page number. If it is not a number, WholeNumber gives
    // nullopt, which equals no page index, and the companion is passed over.
    if (step == kStepPages && state_.PageIndex >= 1 && parts.size() == 5 &&
        WholeNumber(parts[1]) == state_.PageIndex) {
      return PageObject(companion, parts, false);
    }
    return true;
  }

 private:
  std::optional<std::size_t> Field(const std::string& name) { return controls_.Find(name); }

  // A control that does not exist reads as an empty text, so callers need no separate test.
  std::string TextOf(const std::string& name) {
    std::optional<std::size_t> field = Field(name);
    return field ? controls_.Text(*field) : std::string();
  }

  // The companion's tag holds its message. With an empty tag, the message that isDataValid set
  // before the walk stays in place. The result is false so that callers can return it directly.
  bool Fail(std::size_t companion) {
    std::string tag = controls_.Tag(companion);
    if (!tag.empty()) state_.ErrorMessage = tag;
    return false;
  }

  // The companion's text is the code. Only a failed age limit changes the message here, and it
  // sets the flag along with it.
  bool ApplyCode(std::string_view code, std::string_view value) {
    CodeResult result = CheckCode(code, value, today_);
    if (result == CodeResult::TooYoung) {
      state_.ErrorMessage = state_.AgePrompt;
      state_.AgeLimitFailed = true;
    }
    return result == CodeResult::Pass;
  }

  bool FixedField(std::size_t companion, const std::vector<std::string>& parts) {
    std::optional<std::size_t> field = Field(parts[0]);
    // A rule whose field is missing, hidden or not named as a text field counts as passed.
    if (!field || !controls_.OwnVisible(*field) || !parts[0].starts_with("txt")) return true;
    std::string value = Trim(controls_.Text(*field));
    // The focus is set before the rule is tested. As the walk stops at the first failure, it then
    // rests on the field that failed.
    controls_.SetFocus(*field);
    if (parts[1] == "patten") return value.empty() || ApplyCode(controls_.Text(companion), value);
    // The flag "1" means that the field may stay empty; with other text in the companion, an empty
    // value fails.
    if (parts[1] == "optional" && controls_.Text(companion) != "1" && value.empty()) {
      return Fail(companion);
    }
    return true;
  }

  bool PageObject(std::size_t companion, const std::vector<std::string>& parts, bool welcome) {
    // Joining the first four parts gives back the name of the object that the companion belongs
    // to.
    std::string base = parts[0] + "_" + parts[1] + "_" + parts[2] + "_" + parts[3];
    const std::string& tag = parts[2];
    if (tag == "txt") return TextObject(companion, base, parts[4] == "patten", welcome);
    // A date is checked once, through its "patten" companion; DateObject reads the "_optional" one
    // itself.
    if (tag == "dat") return parts[4] != "patten" || DateObject(companion, base);
    if (welcome) return true;
    if (tag == "chk") return CheckBoxGroup(companion, base);
    if (tag == "lst") return ListObject(companion, base);
    return true;
  }

  bool TextObject(std::size_t companion, const std::string& base, bool pattern, bool welcome) {
    std::optional<std::size_t> field = Field(base);
    if (!field) return true;
    std::string value = Trim(controls_.Text(*field));
    controls_.SetFocus(*field);
    if (pattern) {
      // On the welcome page an empty value is checked too.
      return (!welcome && value.empty()) || ApplyCode(controls_.Text(companion), value);
    }
    if (controls_.Text(companion) != "1" && value.empty()) return Fail(companion);
    return true;
  }

  bool DateObject(std::size_t companion, const std::string& base) {
    // The three parts are joined in the order ParseDate expects: "2001", "5" and "17" give
    // "2001/5/17". With nothing chosen the text is "//", which does not parse.
    std::string value =
        Trim(TextOf(base + "y") + "/" + TextOf(base + "m") + "/" + TextOf(base + "d"));
    if (std::optional<std::size_t> day = Field(base + "d")) controls_.SetFocus(*day);
    if (std::optional<Date> date = ParseDate(value)) {
      if (date->year < kFirstYear) return false;
      // A companion text that is not a number sets no age limit, and any date that got this far
      // passes.
      std::optional<double> minimum = Number(controls_.Text(companion));
      return !minimum || AgeReached(*date, *minimum);
    }
    // Reached when the three parts form no real date. That fails only if the flag is "0"; a
    // missing flag reads as empty and passes.
    return Trim(TextOf(base + "_optional")) != "0";
  }

  // The minimum age alone: a date object is not compared with today's date.
  bool AgeReached(const Date& date, double minimum) {
    if (AgeAtLeast(date, minimum, today_)) return true;
    state_.ErrorMessage = state_.AgePrompt;
    state_.AgeLimitFailed = true;
    return false;
  }

  bool CheckBoxGroup(std::size_t companion, const std::string& base) {
    std::string text = controls_.Text(companion);
    if (text == "0") return true;
    // Only boxes that exist count, so a huge or broken count cannot run away.
    std::optional<long> count = WholeNumber(text);
    // With a readable count of 3, the boxes opt0 to opt2 are tried. Without one, the loop runs
    // until a box is missing; the test of count comes first, so an empty optional is not read.
    for (long i = 0; !count || i < *count; ++i) {
      std::optional<std::size_t> box = Field(base + "opt" + std::to_string(i));
      if (!box) break;
      if (controls_.Value(*box)) return true;
    }
    return Fail(companion);
  }

  // A required list is answered when at least one of its items is chosen.
  bool ListObject(std::size_t companion, const std::string& base) {
    // "0" means that no choice is required. Otherwise a missing list fails like an unanswered one,
    // whereas a missing text field passes.
    if (controls_.Text(companion) == "0") return true;
    std::optional<std::size_t> list = Field(base);
    if (list && controls_.SelectedCount(*list) > 0) return true;
    return Fail(companion);
  }

  WizardState& state_;
  Controls& controls_;
  const Date& today_;
};

}  // namespace

bool isDataValid(WizardState& state, Controls& controls, const Date& today) {
  if (!state.CheckMode) return true;
  // Both values are reset before the walk: a failure without its own message relies on this text,
  // and the age flag must not linger from an earlier check.
  state.ErrorMessage = state.DataErrorText;
  state.AgeLimitFailed = false;
  Check check(state, controls, today);
  std::size_t count = controls.Count();
  for (std::size_t i = 0; i < count; ++i) {
    // Companions are text boxes themselves. Ordinary text boxes come through here too, and pass
    // when their names do not have the form of a rule for the page on show.
    if (controls.Kind(i) != ControlKind::TextBox) continue;
    if (!check.Companion(i, Split(controls.Name(i), '_'))) return false;
  }
  return true;
}

}  // namespace register_wizard
