// The page builder: the `object` elements of every page become controls named
// "page_" + page + tag + id, with hidden companions that carry their checks.
//
// An object that lacks an attribute its kind needs, whose id is empty or holds "_" (other parts
// of the wizard split control names at "_"), or whose name is already used by a control of
// another kind, is skipped with one line on standard error; the rest of the page is built.
#include <cstdio>
#include <ctime>

#include "register/main_form.h"
#include "register/picture_store.h"
#include "register/settings_document.h"
#include "register/text_case.h"

namespace register_wizard {

namespace xml = platform::xml;
using forms::Control;
using forms::Kind;

namespace {

// An empty text gives no pieces at all, while "a||b" gives "a", "" and "b" and a trailing
// separator gives a last empty piece. Render_CheckBox depends on the first rule and treats an
// empty source apart.
std::vector<std::string> SplitAt(std::string_view text, std::string_view separator) {
  std::vector<std::string> pieces;
  if (text.empty()) return pieces;
  size_t start = 0;
  while (true) {
    // An empty separator would match at every position without moving `start` forward, so it
    // counts as not found and the whole text becomes one piece.
    size_t at = separator.empty() ? std::string_view::npos : text.find(separator, start);
    pieces.emplace_back(
        text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) break;
    start = at + separator.size();
  }
  return pieces;
}

// Nullopt when ToTwips rejects the text. Most callers then leave that one property of the control
// as it was, so a bad number does not cost the page its control.
std::optional<float> Number(std::string_view text) {
  if (auto v = ToTwips(text)) return static_cast<float>(*v);
  return std::nullopt;
}

// An absent attribute takes the default colour; one that is present but that ToColour rejects
// changes nothing, so the control keeps the colour it had. Render_Label passes a present, empty
// background for this reason: the default background is then not applied to it.
void Colours(Control& c, const std::optional<std::string>& fore,
             const std::optional<std::string>& back, std::int32_t default_fore,
             std::int32_t default_back) {
  if (!fore)
    c.fore_color = static_cast<forms::Color>(default_fore);
  else if (auto v = ToColour(*fore))
    c.fore_color = static_cast<forms::Color>(*v);
  if (!back)
    c.back_color = static_cast<forms::Color>(default_back);
  else if (auto v = ToColour(*back))
    c.back_color = static_cast<forms::Color>(*v);
}

// The two coordinates are independent: if only one converts, the control still moves along that
// axis.
void Place(Control& c, std::string_view x, std::string_view y) {
  if (auto v = Number(x)) c.SetLeft(*v);
  if (auto v = Number(y)) c.SetTop(*v);
}

int CurrentYear() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // `tm_year` counts from 1900, so 124 stands for 2024.
  return local.tm_year + 1900;
}

}  // namespace

namespace {

// Looks the control up by name; makes one of `kind` when there is none. nullptr when the name
// belongs to a control of another kind.
Control* Obtain(forms::Form& form, Kind kind, const std::string& name, Control* container) {
  // Made first: on a fresh page every name is new, and the form looks each name up once.
  Control* c = form.Create(kind, name, container);
  // Create gives nothing when it cannot make the control, as for a name in use, so the existing
  // control is looked up and reused. That lets a page be built again over its old controls.
  if (!c) c = form.Find(name);
  if (!c || c->kind() != kind) {
    std::fprintf(stderr, "register: %s is not a control of the kind its object needs\n",
                 name.c_str());
    return nullptr;
  }
  // A reused control may still sit in another container; a new one was already made in this one.
  c->SetContainer(container);
  return c;
}

// Keeps a rule beside the control it belongs to, as the text of an invisible text box whose name
// is the control's name plus a suffix. The text is trimmed, and a name clash has already been
// reported by Obtain.
void Companion(forms::Form& form, const std::string& name, std::string_view value, Control* frame) {
  if (Control* box = Obtain(form, Kind::TextBox, name, frame)) {
    box->SetText(Trim(value));
    box->SetVisible(false);
  }
}

}  // namespace

// Runs once over each page text, sizes the page's frame, and hands every usable object to the
// Render_ method of its kind. The methods reuse controls by name, so a second run updates what is
// there; objects gone from the text are only cleared by RemoveAllObject.
void MainForm::LoadPageSetting() {
  // The middle part of a control name. "text" and "textfield" share one, so the two kinds must not
  // use the same id on one page: the second object would rewrite the first one's control.
  static constexpr std::pair<const char*, const char*> kKinds[] = {
      {"date", "_dat_"},  {"img", "_img_"},       {"label", "_lbl_"},
      {"combo", "_cbo_"}, {"radiobox", "_rad_"},  {"checkbox", "_chk_"},
      {"text", "_txt_"},  {"textfield", "_txt_"}, {"list", "_lst_"}};
  const int count = state_.PageCount;
  // Pages 0 to PageCount come from PageText, which therefore needs PageCount + 1 entries, and the
  // number after them is the welcome page. With PageCount 2, pages 0, 1 and 2 are built into
  // `frmPages` and the welcome page is named as page 3.
  for (int n = 0; n <= count + 1; ++n) {
    const std::string& text = n == count + 1 ? state_.WelcomeText : state_.PageText[n];
    Control* container = n == count + 1 ? &Get("frmWelcome") : &Get("frmPages", n);
    // Done before the text is parsed, so a page with broken XML is still an empty frame of the
    // right size. DisplayPage relies on this, as it does not size the frame itself.
    container->SetTop(0);
    container->SetLeft(0);
    container->SetHeight(form_.outer_height());
    container->SetWidth(form_.outer_width());
    xml::Document page;
    if (!page.LoadText(text)) {
      std::fprintf(stderr, "register: page %d is not well-formed XML\n", n);
      continue;
    }
    for (const xml::Node& object : page.SelectAll("//object")) {
      std::string type = LowerCase(Trim(object.Attribute("type").value_or("")));
      const char* tag = nullptr;
      for (auto [kind, kind_tag] : kKinds)
        if (type == kind) tag = kind_tag;
      // An unknown type is passed over without a message, unlike an object with a bad id.
      if (!tag) continue;
      // Every attribute the kind reads; colours and "error" may be absent.
      auto need = [&](const char* name) { return object.Attribute(name); };
      auto id = need("id");
      if (!id || id->empty() || id->find('_') != std::string::npos) {
        std::fprintf(stderr, "register: page %d: an object of type %s has no usable id\n", n,
                     type.c_str());
        continue;
      }
      // Type "text" with id "7" on page 2 gives "page_2_txt_7", which splits at "_" into exactly
      // four parts. Render_TextBox counts on that form.
      const std::string N = "page_" + std::to_string(n) + tag + *id;
      auto fore = object.Attribute("forecolor"), back = object.Attribute("backcolor");
      // Fetches the attributes in the order asked for, so position i in the result is name i in
      // the list; the index numbers in the calls below must follow any change to a list. The first
      // missing attribute is reported and ends the search, and nothing is drawn for the object.
      auto all = [&](std::initializer_list<const char*> names) {
        std::vector<std::string> values;
        for (const char* name : names) {
          auto value = object.Attribute(name);
          if (!value) {
            std::fprintf(stderr, "register: %s lacks the attribute %s and is skipped\n", N.c_str(),
                         name);
            return std::optional<std::vector<std::string>>();
          }
          values.push_back(*value);
        }
        return std::optional<std::vector<std::string>>(std::move(values));
      };
      // Both text kinds are drawn by the same branch; `type` keeps the original word.
      std::string kind = type == "textfield" ? "text" : type;
      if (kind == "date") {
        if (auto v = all({"src", "text", "x", "y", "patten", "optional"}))
          Render_Date(N, (*v)[0], (*v)[1], fore, back, (*v)[2], (*v)[3], (*v)[4], (*v)[5],
                      container);
      } else if (kind == "img") {
        if (auto v = all({"src", "x", "y", "width", "height"}))
          Render_Image(N, (*v)[0], (*v)[1], (*v)[2], (*v)[3], (*v)[4], container);
      } else if (kind == "label") {
        if (auto v = all({"src", "x", "y"}))
          Render_Label(N, (*v)[0], fore, (*v)[1], (*v)[2], container);
      } else if (kind == "combo") {
        if (auto v = all({"src", "x", "y", "width", "default"}))
          Render_Combo(N, (*v)[0], fore, back, (*v)[1], (*v)[2], (*v)[3], (*v)[4], container);
      } else if (kind == "radiobox") {
        if (auto v = all({"src", "x", "y", "width", "default"}))
          Render_RadioBox(N, (*v)[0], fore, back, (*v)[1], (*v)[2], (*v)[3], (*v)[4], container);
      } else if (kind == "checkbox") {
        if (auto v = all({"src", "x", "y", "width", "optional"}))
          Render_CheckBox(N, (*v)[0], fore, back, (*v)[1], (*v)[2], (*v)[3], (*v)[4],
                          object.Attribute("error"), container);
      } else if (kind == "text") {
        if (auto v = all({"src", "x", "y", "width", "height", "maxlength", "patten", "password",
                          "optional"}))
          Render_TextBox(N, (*v)[0], fore, back, (*v)[1], (*v)[2], (*v)[3], (*v)[4], (*v)[5],
                         (*v)[6], (*v)[7], (*v)[8], container);
      } else if (kind == "list") {
        if (auto v = all({"src", "x", "y", "wdith", "height", "optional"}))
          Render_ListBox(N, (*v)[0], fore, back, (*v)[1], (*v)[2], (*v)[3], (*v)[4], (*v)[5],
                         container);
      }
    }
  }
}

void MainForm::Render_Image(const std::string& N, const std::string& src, const std::string& x,
                            const std::string& y, const std::string& width,
                            const std::string& height, Control* container) {
  Control* image = Obtain(form_, Kind::Image, N, container);
  if (!image) return;
  image->stretch = true;
  // The result has two levels: no entry in the store is reported, while an entry that does not
  // decode shows an empty picture. In the first case the image is still placed and shown, and a
  // reused one keeps its previous picture.
  if (auto picture = LoadLanguagePicture(state_, src))
    image->SetPicture(*picture ? *picture : forms::EmptyPicture());
  else
    std::fprintf(stderr, "register: %s: no picture %s\n", N.c_str(), src.c_str());
  Place(*image, x, y);
  if (auto v = Number(width)) image->SetWidth(*v);
  if (auto v = Number(height)) image->SetHeight(*v);
  image->SetVisible(true);
  // Keeps pictures from covering the fields and labels of the page, whatever their order in the
  // XML.
  image->SendToBack();
}

void MainForm::Render_Label(const std::string& N, const std::string& src,
                            const std::optional<std::string>& forecolor, const std::string& x,
                            const std::string& y, Control* container) {
  Control* label = Obtain(form_, Kind::Label, N, container);
  if (!label) return;
  // The object carries no size, so the label takes its size from its text.
  label->SetAutoSize(true);
  Place(*label, x, y);
  label->SetText(LineBreaks(src));
  label->transparent = true;
  Colours(*label, forecolor, std::string(), state_.DefaultForeColor, state_.DefaultBackColor);
  label->SetVisible(true);
  label->BringToFront();
}

void MainForm::Render_TextBox(const std::string& N, const std::string& src,
                              const std::optional<std::string>& forecolor,
                              const std::optional<std::string>& backcolor, const std::string& x,
                              const std::string& y, const std::string& width,
                              const std::string& height, const std::string& maxlength,
                              const std::string& patten, const std::string& password,
                              const std::string& optional, Control* container) {
  Control* box = Obtain(form_, Kind::TextBox, N, container);
  if (!box) return;
  Place(*box, x, y);
  box->SetText(src);
  if (auto v = Number(width)) box->SetWidth(*v);
  if (auto v = Number(height)) box->SetHeight(*v);
  // The conversion to int drops any fraction.
  if (auto v = Number(maxlength)) box->SetMaxLength(static_cast<int>(*v));
  // Only the first character of the attribute is used as the mask, taken as a whole code point so
  // that a multi-byte character is not cut. An empty attribute gives no mask.
  auto chars = CodePoints(password);
  box->password_char = chars.empty() ? std::string() : Utf8Of(chars[0]);
  // The product-name field shows the known product name and locks it.
  if (SplitAt(N, "_").size() == 4 && SplitAt(N, "_")[3] == "1") {
    // The test above looks at the id and not at the page, so id 1 of a text object gets this
    // treatment on every page. An empty GameName also replaces the text from `src`, leaving an
    // empty box that can be edited.
    box->SetText(state_.GameName);
    box->SetEnabled(state_.GameName.empty());
  }
  box->SetVisible(true);
  Colours(*box, forecolor, backcolor, state_.DefaultForeColor, state_.DefaultBackColor);
  Companion(form_, N + "_patten", patten, container);
  Companion(form_, N + "_optional", optional, container);
}

// Draws a date as three combo boxes side by side with the separator as a label between them. For
// `src` "d/m/y" and `text` "1/2/1990" the keys are d, m, y and the starting texts 1, 2 and 1990.
// The box names are N plus the key, and one pair of companions under N serves all three.
void MainForm::Render_Date(const std::string& N, const std::string& src, const std::string& text,
                           const std::optional<std::string>& forecolor,
                           const std::optional<std::string>& backcolor, const std::string& x,
                           const std::string& y, const std::string& patten,
                           const std::string& optional, Control* container) {
  auto src_chars = CodePoints(src);
  if (src_chars.size() < 2) {
    std::fprintf(stderr, "register: %s: the date format %s names no separator\n", N.c_str(),
                 src.c_str());
    return;
  }
  // The separator is the second character of the format, so the first key has to be a single
  // character: "dd/mm/yy" would be split at "d".
  const std::string separator = Utf8Of(src_chars[1]);
  auto keys = SplitAt(src, separator);
  auto captions = SplitAt(text, separator);
  // Both format checks come before any control is made, so a bad format leaves neither boxes nor
  // companions. Parts beyond the third are ignored.
  if (keys.size() < 3) {
    std::fprintf(stderr, "register: %s: the date format %s has fewer than three parts\n", N.c_str(),
                 src.c_str());
    return;
  }
  auto left = Number(x), top = Number(y);
  const int year = CurrentYear();
  for (int i = 0; i < 3; ++i) {
    const std::string& k = keys[i];
    Control* combo = Obtain(form_, Kind::ComboBox, N + k, container);
    if (!combo) continue;
    // The user may type a value as well as pick one, so what is entered need not be in the list.
    combo->list_only = false;
    combo->SetWidth(1000);
    // Boxes are 1000 wide and start 1200 apart, and the separator sits 1100 from the left of its
    // box. A left of 500 puts the boxes at 500, 1700 and 2900 and the separators at 1600 and 2800.
    if (left) combo->SetLeft(*left + 1200.0f * i);
    if (top) combo->SetTop(*top);
    combo->SetVisible(true);
    combo->BringToFront();
    // A reused box still holds its old items, which would otherwise be listed twice.
    combo->ClearItems();
    // `text` may have fewer parts than the format; the boxes without one start empty.
    combo->SetText(i < static_cast<int>(captions.size()) ? captions[i] : std::string());
    Colours(*combo, forecolor, backcolor, state_.DefaultForeColor, state_.DefaultBackColor);
    if (i < 2) {
      Control* label = Obtain(form_, Kind::Label, N + "lbl" + k, container);
      if (label) {
        Colours(*label, forecolor, std::string(), state_.DefaultForeColor, state_.DefaultBackColor);
        label->SetAutoSize(true);
        label->transparent = true;
        label->SetText(separator);
        if (top) label->SetTop(*top);
        label->SetLeft(combo->left() + 1100);
        label->SetVisible(true);
        label->BringToFront();
      }
    }
    // Keys are compared exactly, in lower case; another key gives a box with an empty list. Days
    // run to 31 whatever the month, and years go from this one back a hundred, both ends included:
    // 2024 gives 2024 to 1924, 101 items.
    if (k == "m")
      for (int m = 1; m <= 12; ++m) combo->AddItem(std::to_string(m));
    else if (k == "d")
      for (int d = 1; d <= 31; ++d) combo->AddItem(std::to_string(d));
    else if (k == "y")
      for (int yr = year; yr >= year - 100; --yr) combo->AddItem(std::to_string(yr));
  }
  Companion(form_, N + "_patten", patten, container);
  Companion(form_, N + "_optional", optional, container);
}

// Answer combos are not named after their object: they are members of the array
// `page_spe_cmb_Answer`, and the object's name N is kept in the member's tag. `answer_combos_`
// maps N to the member's index, so tag and map must be changed together.
void MainForm::Render_Combo(const std::string& N, const std::string& src,
                            const std::optional<std::string>& forecolor,
                            const std::optional<std::string>& backcolor, const std::string& x,
                            const std::string& y, const std::string& width, const std::string& def,
                            Control* container) {
  // The member that already answers this object, found through the index of members by tag.
  Control* combo = nullptr;
  if (auto known = answer_combos_.find(N); known != answer_combos_.end()) {
    combo = form_.Find("page_spe_cmb_Answer", known->second);
    // An index may since have passed to another object, so the tag has the last word; on a
    // mismatch a new member is made and the map entry is overwritten.
    if (combo && combo->tag != N) combo = nullptr;
  }
  if (combo) {
    combo->ClearItems();
  } else {
    Control* last = form_.LastMember("page_spe_cmb_Answer");
    // Numbering starts at 1 when the array is empty, and a last index of 4 gives 5.
    // RemoveAllObject removes only members above 0, so an answer must not be given index 0.
    int next = last ? last->index() + 1 : 1;
    combo = form_.Create(Kind::ComboBox, "page_spe_cmb_Answer", container, next);
    if (!combo) return;
    combo->list_only = true;
    combo->tag = N;
    answer_combos_[N] = next;
  }
  // The default goes first and is left out of the rest: `src` "a|b|c" with default "b" lists b, a,
  // c. A default that `src` does not contain is still offered.
  combo->AddItem(def);
  Place(*combo, x, y);
  for (const auto& item : SplitAt(src, "|"))
    if (item != def) combo->AddItem(item);
  Colours(*combo, forecolor, backcolor, state_.DefaultForeColor, state_.DefaultBackColor);
  if (auto v = Number(width)) combo->SetWidth(*v);
  // Needed for a reused member, which may sit in another page's frame.
  combo->SetContainer(container);
  combo->SetVisible(true);
}

// The options of one object are put in a frame of their own, sized to enclose them. `src`, `x` and
// `y` are lists split at "|", matched by position.
void MainForm::Render_RadioBox(const std::string& N, const std::string& src,
                               const std::optional<std::string>& forecolor,
                               const std::optional<std::string>& backcolor, const std::string& x,
                               const std::string& y, const std::string& width,
                               const std::string& def, Control* container) {
  auto captions = SplitAt(src, "|"), lefts = SplitAt(x, "|"), tops = SplitAt(y, "|");
  if (captions.empty() || lefts.size() < captions.size() || tops.size() < captions.size()) {
    std::fprintf(stderr, "register: %s: fewer places than options\n", N.c_str());
    return;
  }
  // The frame spans from the first place to the last, so the lists should run from the top left
  // option to the bottom right one. Spare places count here too, since the last one is taken even
  // when there are fewer captions.
  auto first_left = Number(lefts.front()), first_top = Number(tops.front());
  auto last_left = Number(lefts.back()), last_top = Number(tops.back()), w = Number(width);
  if (!first_left || !first_top || !last_left || !last_top || !w) {
    std::fprintf(stderr, "register: %s: a place is not a number\n", N.c_str());
    return;
  }
  // The prefix makes the name start with "frm_page", which is how HideAllFrames knows to leave
  // these frames alone.
  Control* frame = Obtain(form_, Kind::Frame, "frm_" + N, container);
  if (!frame) return;
  frame->SetTop(*first_top);
  frame->SetLeft(*first_left);
  // 300 is the height of one option. Tops "200|600" with lefts "100|100" and width 2000 give a
  // frame at 100, 200 that is 700 high and 2000 wide.
  frame->SetHeight(*last_top - *first_top + 300);
  frame->SetWidth(*w + *last_left - *first_left);
  frame->SetVisible(true);
  frame->BringToFront();
  frame->border = false;
  frame->flat = true;
  frame->back_color = static_cast<forms::Color>(state_.DefaultBackColor);
  auto chosen = Number(def);
  for (size_t i = 0; i < captions.size(); ++i) {
    Control* option = Obtain(form_, Kind::OptionButton, N + "opt" + std::to_string(i), frame);
    if (!option) continue;
    auto l = Number(lefts[i]), t = Number(tops[i]);
    // Places in the XML are relative to the page, but the option lies in the frame, so the frame's
    // corner is subtracted: with the frame at top 200, an option at 600 gets 400. A middle place
    // that is not a number leaves that coordinate alone.
    if (l) option->SetLeft(*l - frame->left());
    if (t) option->SetTop(*t - frame->top());
    option->SetHeight(300);
    option->SetWidth(*w);
    option->SetText(captions[i]);
    // The default is compared with the option's position counted from 0, so a value of 1 selects
    // the second option. If it does not convert or matches no position, none is selected.
    option->SetValue(chosen && *chosen == static_cast<float>(i) ? 1 : 0);
    Colours(*option, forecolor, backcolor, state_.DefaultForeColor, state_.DefaultBackColor);
    option->SetVisible(true);
    option->BringToFront();
  }
}

void MainForm::Render_CheckBox(const std::string& N, const std::string& src,
                               const std::optional<std::string>& forecolor,
                               const std::optional<std::string>& backcolor, const std::string& x,
                               const std::string& y, const std::string& width,
                               const std::string& optional, const std::optional<std::string>& error,
                               Control* container) {
  // With an empty `src` there is one box without a caption, and `x` and `y` are taken whole.
  // Splitting would give no captions and so no box.
  std::vector<std::string> captions{""}, lefts{x}, tops{y};
  if (!src.empty()) {
    captions = SplitAt(src, "|");
    lefts = SplitAt(x, "|");
    tops = SplitAt(y, "|");
  }
  // Tested before any box is made, so a bad object leaves nothing behind. Spare places are
  // ignored.
  if (lefts.size() < captions.size() || tops.size() < captions.size()) {
    std::fprintf(stderr, "register: %s: fewer places than boxes\n", N.c_str());
    return;
  }
  for (size_t i = 0; i < captions.size(); ++i) {
    Control* box = Obtain(form_, Kind::CheckBox, N + "opt" + std::to_string(i), container);
    if (!box) continue;
    Place(*box, lefts[i], tops[i]);
    box->SetText(captions[i]);
    if (auto v = Number(width)) box->SetWidth(*v);
    box->SetVisible(true);
    Colours(*box, forecolor, backcolor, state_.DefaultForeColor, state_.DefaultBackColor);
  }
  Control* companion = Obtain(form_, Kind::TextBox, N + "_optional", container);
  if (!companion) return;
  // The object's own error text travels in the companion's tag. Without the attribute the tag is
  // left as it is.
  if (error) companion->tag = *error;
  companion->SetVisible(false);
  // "0" for an optional object, otherwise the number of captions: three boxes give "3", the single
  // box without a caption "1". Only the exact text "1" counts as optional.
  companion->SetText(optional == "1" ? "0" : std::to_string(captions.size()));
}

void MainForm::Render_ListBox(const std::string& N, const std::string& src,
                              const std::optional<std::string>& forecolor,
                              const std::optional<std::string>& backcolor, const std::string& x,
                              const std::string& y, const std::string& width,
                              const std::string& height, const std::string& optional,
                              Control* container) {
  Control* list = Obtain(form_, Kind::ListBox, N, container);
  if (!list) return;
  Place(*list, x, y);
  if (auto v = Number(width)) list->SetWidth(*v);
  if (auto v = Number(height)) list->SetHeight(*v);
  // Clears the items of a reused list before the new ones are added; an empty `src` then leaves
  // the list empty.
  list->ClearItems();
  for (const auto& item : SplitAt(src, "|")) list->AddItem(item);
  Colours(*list, forecolor, backcolor, state_.DefaultForeColor, state_.DefaultBackColor);
  list->SetVisible(true);
  Control* companion = Obtain(form_, Kind::TextBox, N + "_optional", container);
  if (!companion) return;
  companion->SetVisible(false);
  // Unlike the check boxes, a list that is not optional stores "1" however many items it has.
  companion->SetText(optional == "1" ? "0" : "1");
}

}  // namespace register_wizard
