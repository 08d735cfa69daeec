// A small config.xml for the window tests: one language for every country, a welcome page with
// the birth date, the user-information page with two fields shown, one questionnaire page.
#pragma once

#include <string>

namespace register_wizard::testing {

// Both arguments are pasted into the XML as they are, without escaping, so the caller has to pass
// text that is already valid there; an & in the address must be written &amp;. The address becomes
// the text of default_url. The extra text lands inside the welcome element, after the birth date,
// so it should consist of whole elements. Leaving it empty gives the standard welcome page. The
// functions's result is a fresh string for each call, which a test writes to config.xml before the
// wizard loads; changing the string later has no effect on that file.
inline std::string WizardConfig(const std::string& url, const std::string& welcome_extra = "") {
  // Wizard tests rely on these values, so change them together. Sizes are in twips at 15 to the
  // pixel: 9855 by 7275 is a window of 657 by 485. A bar separates parallel lists: "Yes|No" with y
  // "1800|2100" puts the second option 300 below the first. Object ids end up in control names,
  // such as page_1_txt_3. The birth date's empty patten is filled from the age rules, giving 18
  // for Ireland through the else entry. Germany is listed although no German language exists, and
  // the button object is there to be ignored.
  return R"(<?xml version="1.0"?>
<config>
  <use_default>0</use_default>
  <default_language>English</default_language>
  <default_country></default_country>
  <default_gamename>Castellan</default_gamename>
  <default_url>)" +
         url + R"(</default_url>
  <country src="France|Germany|Ireland"/>
  <age>
    <object country="Germany" age="16" prompt="Sorry, too young" option="0"/>
    <else age="18" prompt="You must be 18" option="1"/>
  </age>
  <language id="English" country="else" width="9855" height="7275" title="Product Registration"
            forecolor="000000" backcolor="FFFFFF">
    <selectlanguage>Choose your region and language</selectlanguage>
    <errorlanguage>Please choose a language</errorlanguage>
    <errorregion>Please choose a region</errorregion>
    <onlineonly>0</onlineonly>
    <connecttoserver>Connecting`please wait</connecttoserver>
    <dataerror>Please check your entries</dataerror>
    <cancel src="cancel" srcover="cancel_over"/>
    <prev src="previous" srcover="previous_over"/>
    <next src="next" srcover="next_over"/>
    <ok src="ok" srcover="ok_over"/>
    <submit src="submit" srcover="submit_over"/>
    <finish src="finish" srcover="finish_over"/>
    <retry src="retry" srcover="retry_over"/>
    <exit src="exit" srcover="exit_over"/>
    <quit src="quit" srcover="quit_over"/>
    <welcomepic src="welcometitle_1" src2="welcometitle_2" x="300" y="300"/>
    <welcome>
      <object type="label" id="0" src="Date of birth" x="600" y="1500"/>
      <object type="date" id="0" src="y/m/d" text="Year/Month/Day" x="3000" y="1500"
              patten="" optional="0"/>)" +
         welcome_extra + R"(
    </welcome>
    <userinfo>
      <firstname visible="1" src="First name" x1="600" y1="1200" width1="2000" height1="255"
                 x2="3000" y2="1170" width2="3000" height2="285" maxlength="30" patten="a"
                 optional="0"/>
      <lastname visible="1" src="Last name" x1="600" y1="1600" width1="2000" height1="255"
                x2="3000" y2="1570" width2="3000" height2="285" maxlength="30" patten=""
                optional="1"/>
      <address1 visible="0"/><address2 visible="0"/><zip visible="0"/><phone visible="0"/>
      <login visible="0"/><email visible="0"/><city visible="0"/><state visible="0"/>
      <country visible="1" src="Country" x1="600" y1="2000" width1="2000" height1="255"
               x2="3000" y2="1970" width2="3000" height2="285"/>
    </userinfo>
    <page>
      <object type="label" id="3" src="Favourite colour?" x="600" y="1200"/>
      <object type="text" id="3" src="" x="3000" y="1200" width="3000" height="285"
              maxlength="0" patten="" password="" optional="1"/>
      <object type="label" id="4" src="Do you play online?" x="600" y="1800"/>
      <object type="radiobox" id="4" src="Yes|No" x="3000|3000" y="1800|2100" width="1500"
              default="0"/>
      <object type="label" id="5" src="Platforms" x="600" y="2700"/>
      <object type="checkbox" id="5" src="PC|Console" x="3000|4600" y="2700|2700" width="1500"
              optional="0" error="Pick a platform"/>
      <object type="combo" id="6" src="Shop|Online|Gift" x="3000" y="3300" width="2000"
              default="-"/>
      <object type="button" id="7" src="ignored" x="0" y="0"/>
    </page>
    <methodpage>
      <text src="How would you like to register?" x="600" y="1200" width="8000" height="600"/>
      <legal src="press {{OK}}||go on" x="600" y="4000" width="8000" height="600"/>
      <online src="Online" x="1200" y="2400" width="4000" height="300"/>
      <print src="On paper" x="1200" y="2800" width="4000" height="300"/>
    </methodpage>
    <errorpage>
      <text_not_online src="No connection" x="600" y="1500" width="8000" height="600"/>
      <text_error src="Refused" x="600" y="1500" width="8000" height="600"/>
    </errorpage>
    <thanksfax src="Thanks for printing" x="600" y="1500" width="8000" height="600"/>
    <thanksonline src="Thanks for registering" x="600" y="1500" width="8000" height="600"/>
    <cancelpage>
      <text src="Register later?" x="600" y="240" width="4000" height="300"/>
      <later src1="Remind me in" src2="days" x="240" y="840" width="1500" height="375" days="3"/>
      <cancel src="Do not remind me" x="240" y="1680" width="3000" height="375"/>
      <tomorrow src="Tomorrow" x="240" y="1260" width="3000" height="375"/>
    </cancelpage>
  </language>
</config>
)";
}

}  // namespace register_wizard::testing
