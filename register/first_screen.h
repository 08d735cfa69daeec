// The first screen's choices (region and language) as data: the window mirrors these lists into
// its two drop-down lists and the country text box, and hands the buyer's choices back to the
// region code (region.h), which updates them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace register_wizard {

// A drop-down list's entries and choice.
struct ListChoice {
  std::vector<std::string> entries;
  int selected = -1;  // -1: nothing chosen
  bool enabled = true;

  // The chosen entry's text; empty when nothing is chosen.
  std::string Text() const;
  // Chooses the first entry equal to `text` (exact); false, and no change, when there is none.
  bool Select(std::string_view text);
};

struct FirstScreen {
  ListChoice cmbCountry;          // blank, the countries of config.xml, "Other"
  ListChoice cmbLanguage;         // blank, then one entry per language for every country ("else")
  std::string txtCountry;         // the country field of the user-information page
  bool txtCountryEnabled = true;  // only "Other" lets the buyer type a country
};

}  // namespace register_wizard
