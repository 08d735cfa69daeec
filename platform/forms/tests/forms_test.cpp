/*
 * Checks forms and their controls first on their own, then through a desktop that shows them,
 * feeds them input and draws them. The form tests call the controls directly and look at names,
 * containers, stacking order and events. The desktop tests queue work with Post before a modal
 * call, since that call holds the test until the dialog is done, or send mouse and key input at
 * screen pixels taken from ScreenRect. Drawing is checked by reading single pixels of a rendered
 * frame. Each test builds its own forms, so none depends on another.
 */
#include "platform/forms.h"

#include <gtest/gtest.h>

namespace platform::forms {
namespace {

// Passing an index, even 0, makes a name an array name, which is found only together with that
// index. EndDesign divides the controls: those made before it are design controls, those made
// after it report run_time().
TEST(Forms, CreateByKindAndFindWithoutRegardToCase) {
  Form form("MainForm");
  Control* frame = form.Create(Kind::Frame, "frmPages", nullptr, 0);
  ASSERT_NE(frame, nullptr);
  Control* box = form.Create(Kind::TextBox, "txtFirstName", frame);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(form.Find("TXTFIRSTNAME"), box);
  EXPECT_EQ(form.Find("txtfirstname"), box);
  EXPECT_EQ(form.Find("frmPages"), nullptr) << "an array name needs its index";
  EXPECT_EQ(form.Find("frmpages", 0), frame);
  // The name differs from the text box's only in case, so it counts as taken. The refused label
  // leaves nothing behind, which is why the form holds three controls at the end.
  EXPECT_EQ(form.Create(Kind::Label, "TxtFirstName"), nullptr) << "names are unique";
  EXPECT_FALSE(box->run_time());
  form.EndDesign();
  Control* later = form.Create(Kind::Label, "page_1_lbl_2", frame);
  ASSERT_NE(later, nullptr);
  EXPECT_TRUE(later->run_time());
  auto all = form.controls();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[2], later) << "run-time controls follow the design in order of making";
}

// Only controls made after EndDesign can be removed; the design's own controls refuse and stay.
TEST(Forms, ArraysAndRemovalKeepTheDesign) {
  Form form("MainForm");
  Control* template_box = form.Create(Kind::ComboBox, "page_spe_cmb_Answer", nullptr, 0);
  Control* frame = form.Create(Kind::Frame, "frmWelcome");
  form.EndDesign();
  // The new array member sits in a frame while member 0 sits on the form: an array is held
  // together by its name, not by a container.
  Control* member = form.Create(Kind::ComboBox, "page_spe_cmb_Answer", frame, 1);
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(form.Members("PAGE_SPE_CMB_ANSWER"), (std::vector<Control*>{template_box, member}));
  EXPECT_FALSE(form.Remove(template_box));
  EXPECT_FALSE(form.Remove(frame));
  // A run-time frame goes with what it holds.
  Control* group = form.Create(Kind::Frame, "frm_page_1_rad_3", frame);
  form.Create(Kind::OptionButton, "page_1_rad_3opt0", group);
  // Removing the group takes its option button along, so that name is no longer found although
  // nobody removed it directly.
  EXPECT_TRUE(form.Remove(group));
  EXPECT_EQ(form.Find("page_1_rad_3opt0"), nullptr);
  EXPECT_TRUE(form.Remove(member));
  // What remains is the design: the combo box with index 0 and the frame, which is empty again.
  EXPECT_EQ(form.controls().size(), 2u);
  EXPECT_TRUE(frame->children().empty());
}

// Removing most of many controls, names and array members alike, keeps the rest in their
// collection order and stack, findable, and their names free for new controls.
TEST(Forms, ManyRemovalsKeepOrderAndNames) {
  Form form("MainForm");
  // The design ends before anything is made, so that every control below counts as run-time and
  // may be removed.
  form.EndDesign();
  std::vector<Control*> kept;
  // Every tenth round keeps its pair, so i = 0, 10, ... 90 leaves 20 controls: labels at even
  // places in `kept`, array members at odd ones. Member indexes are i + 1, so those kept are 1,
  // 11, ... 91.
  for (int i = 0; i < 100; ++i) {
    Control* plain = form.Create(Kind::Label, "lbl" + std::to_string(i));
    Control* member = form.Create(Kind::ComboBox, "cmb", nullptr, i + 1);
    if (i % 10 == 0) {
      kept.push_back(plain);
      kept.push_back(member);
    } else {
      EXPECT_TRUE(form.Remove(plain));
      EXPECT_TRUE(form.Remove(member));
    }
  }
  EXPECT_EQ(form.controls(), kept);
  EXPECT_EQ(form.children(), Stack(kept.begin(), kept.end()));
  // Label i stands at place i / 5 in `kept`, so lbl90 is at 18, and the last array member, index
  // 91, follows at 19.
  EXPECT_EQ(form.Find("LBL90"), kept[18]);
  EXPECT_EQ(form.Find("lbl91"), nullptr);
  EXPECT_EQ(form.FirstMember("cmb"), kept[1]);
  EXPECT_EQ(form.LastMember("cmb"), kept[19]);
  EXPECT_EQ(form.Members("cmb").size(), 10u);
  EXPECT_NE(form.Create(Kind::Label, "lbl91"), nullptr);
  // Member 2 was made at i = 1 and removed, so its index is free again, while 11 was made at i =
  // 10 and kept.
  EXPECT_NE(form.Create(Kind::ComboBox, "cmb", nullptr, 2), nullptr);
  EXPECT_EQ(form.Create(Kind::ComboBox, "cmb", nullptr, 11), nullptr) << "member 11 is kept";
  EXPECT_EQ(form.Create(Kind::ComboBox, "cmb"), nullptr) << "an array's name is taken";
}

// A control moved into another container keeps its left and top numbers, which then count from the
// new container.
TEST(Forms, ContainersKeepPositionAndStack) {
  Form form("MainForm");
  Control* a = form.Create(Kind::Frame, "frmA");
  Control* b = form.Create(Kind::Image, "imgBack");
  Control* c = form.Create(Kind::Image, "cmdNext");
  b->SetLeft(100);
  b->SetTop(200);
  EXPECT_TRUE(b->SetContainer(a));
  EXPECT_EQ(b->left(), 100);
  EXPECT_EQ(b->container(), a);
  // A control cannot hold itself, whether it is a frame or not.
  EXPECT_FALSE(a->SetContainer(a));
  EXPECT_FALSE(c->SetContainer(c));
  EXPECT_TRUE(c->SetContainer(a));
  // Children are listed from back to front: a control entering a container goes on top,
  // BringToFront moves it to the end of the list and SendToBack to its start.
  EXPECT_EQ(a->children(), (Stack{b, c}));
  b->BringToFront();
  EXPECT_EQ(a->children(), (Stack{c, b}));
  b->SendToBack();
  EXPECT_EQ(a->children(), (Stack{b, c}));
  // A negative size is refused, while zero is a valid width.
  EXPECT_FALSE(b->SetWidth(-1));
  EXPECT_TRUE(b->SetWidth(0));
}

// visible() gives the control's own setting, while Shown() and Usable() also take its containers
// into account. Hiding the frame therefore leaves the button's setting true but keeps it from
// taking the focus.
TEST(Forms, VisibilitySettingIsKeptApartFromBeingSeen) {
  Form form("MainForm");
  Control* frame = form.Create(Kind::Frame, "frmMethod");
  Control* button = form.Create(Kind::Image, "cmdOk", frame);
  frame->SetVisible(false);
  EXPECT_TRUE(button->visible());
  EXPECT_FALSE(button->Shown());
  EXPECT_FALSE(button->SetFocus());
  frame->SetEnabled(false);
  EXPECT_FALSE(button->Usable());
  int clicks = 0;
  button->on_click = [&] { ++clicks; };
  button->Click();
  EXPECT_EQ(clicks, 0) << "a disabled container takes no clicks";
}

TEST(Forms, EventsFireOnProgrammaticChanges) {
  Form form("MainForm");
  Control* combo = form.Create(Kind::ComboBox, "cmbCountry");
  combo->list_only = true;
  int clicks = 0, changes = 0;
  combo->on_click = [&] { ++clicks; };
  combo->on_change = [&] { ++changes; };
  // Adding items fires neither event: both counters are still to be 1 after the single selection
  // below.
  combo->AddItem("");
  combo->AddItem("France");
  // Choosing an item from code fires the same events as a user's choice would, one click and one
  // change, and puts the item's text in the box.
  EXPECT_TRUE(combo->SetListIndex(1));
  EXPECT_EQ(combo->text(), "France");
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(combo->SetText("Spain")) << "a drop-down list offers only its items";
  EXPECT_EQ(combo->text(), "France");
  // The list has two items, so index 5 is out of range and refused.
  EXPECT_FALSE(combo->SetListIndex(5));

  Control* group = form.Create(Kind::Frame, "frm_group");
  Control* one = form.Create(Kind::OptionButton, "one", group);
  Control* two = form.Create(Kind::OptionButton, "two", group);
  Control* outside = form.Create(Kind::OptionButton, "outside");
  // Three options are set in turn. Choosing `two` clears `one`, which shares its frame, but not
  // `outside`, which sits on the form itself.
  outside->SetValue(1);
  one->SetValue(1);
  two->Click();
  EXPECT_EQ(one->value(), 0);
  EXPECT_EQ(two->value(), 1);
  EXPECT_EQ(outside->value(), 1) << "options group by container";
}

TEST(Forms, TextBoxesCutToMaxLengthAndLabelsSizeToText) {
  Form form("MainForm");
  Control* box = form.Create(Kind::TextBox, "txtZip");
  EXPECT_FALSE(box->SetMaxLength(-1));
  EXPECT_TRUE(box->SetMaxLength(3));
  // The limit counts characters, not bytes: the accented letter takes two bytes, so the three
  // characters kept are four bytes long. The literal is split because a hex escape would otherwise
  // swallow the digits after it.
  box->SetText(
      "12\xC3\xA9"
      "45");
  EXPECT_EQ(box->text(), "12\xC3\xA9");
  Control* label = form.Create(Kind::Label, "lblError");
  label->SetAutoSize(true);
  label->SetText("one");
  float one_line = label->height();
  float width = label->width();
  // A carriage return with its line feed makes one line break, so the height doubles, and the
  // width is that of the longest line.
  label->SetText("one\r\none");
  EXPECT_EQ(label->height(), 2 * one_line);
  EXPECT_EQ(label->width(), width);
  // A doubled ampersand is shown as one, so this text is three characters wide on screen, while
  // the single one below leaves just two letters.
  label->SetText("a&&b");
  float with_ampersand = label->width();
  label->SetText("a&b");
  EXPECT_GT(with_ampersand, label->width()) << "a single & marks an access key and is not shown";
}

// A dialog shown modally holds the caller until a posted answer hides it.
TEST(Desktop, ModalDialogHoldsTheCallerUntilAnswered) {
  Desktop desktop;
  Form main("MainForm");
  Form dialog("dlgError");
  Control* ok = dialog.Create(Kind::Image, "cmdQuit");
  bool answered = false;
  int activations = 0;
  dialog.on_activate = [&] { ++activations; };
  ok->on_click = [&] {
    answered = true;
    desktop.Hide(dialog);
  };
  desktop.SetMain(main);
  desktop.Show(main);
  // The click has to be queued first, because ShowModal does not return until the dialog is
  // hidden; its loop runs the posted click, which hides the dialog.
  desktop.Post([&] { ok->Click(); });
  desktop.ShowModal(dialog);
  EXPECT_TRUE(answered);
  EXPECT_FALSE(dialog.visible());
  // Hiding a dialog does not unload it, unlike closing it.
  EXPECT_TRUE(dialog.loaded);
  EXPECT_EQ(activations, 1);
}

// With no posted work and no input there is nothing that could ever answer the dialog. ShowModal
// then unloads it and returns rather than wait for good.
TEST(Desktop, ModalDialogWithNothingToReadClosesAsTheCloseBoxWould) {
  Desktop desktop;
  Form dialog("dlgCancel");
  bool unloaded = false;
  dialog.on_unload = [&] { unloaded = true; };
  desktop.ShowModal(dialog);
  EXPECT_TRUE(unloaded);
  EXPECT_FALSE(dialog.loaded);
}

TEST(Desktop, EndStopsNestedLoops) {
  Desktop desktop;
  Form main("MainForm");
  Form dialog("dlgCancel");
  desktop.SetMain(main);
  // Both callbacks are queued before the modal loop starts. The first ends the desktop, so the
  // loop must stop without taking the second from the queue.
  desktop.Post([&] { desktop.End(); });
  desktop.Post([&] { FAIL() << "nothing runs after the end"; });
  desktop.ShowModal(dialog);
  EXPECT_TRUE(desktop.ended());
  // Running after the end must return at once, again without reaching the failing callback.
  desktop.Run();
}

// Mouse input at screen pixels: hit testing follows the stack, frames hold their controls.
TEST(Desktop, MouseAndKeysReachTheControlUnderThePointer) {
  Desktop desktop;
  Form main("MainForm");
  main.SetClientSize(300 * kTwipsPerPixel, 200 * kTwipsPerPixel);
  Control* back = main.Create(Kind::Image, "imgBack");
  back->stretch = true;
  back->SetWidth(main.client_width());
  back->SetHeight(main.client_height());
  Control* frame = main.Create(Kind::Frame, "frmPages", nullptr, 0);
  frame->SetLeft(0);
  frame->SetTop(0);
  frame->SetWidth(main.client_width());
  frame->SetHeight(main.client_height());
  // The frame covers the whole client area above the background picture, so it is hidden for the
  // first half; otherwise it, not the picture, would be under the pointer.
  frame->SetVisible(false);
  Control* button = main.Create(Kind::Image, "cmdNext");
  button->SetLeft(1500);
  button->SetTop(1500);
  button->SetWidth(1500);
  button->SetHeight(300);
  Control* box = main.Create(Kind::TextBox, "txtName", frame);
  box->SetLeft(150);
  box->SetTop(150);
  box->SetMaxLength(4);
  int moves_back = 0, moves_button = 0, clicks = 0, surface = 0;
  back->on_mouse_move = [&] { ++moves_back; };
  button->on_mouse_move = [&] { ++moves_button; };
  button->on_click = [&] { ++clicks; };
  main.on_mouse_move = [&] { ++surface; };
  desktop.SetMain(main);
  desktop.Show(main);

  // The form's client area starts 3 pixels in from the left and 3 + 20 down from the top, for the
  // border and the caption. The button's 1500 twips are 100 pixels, at 15 twips a pixel.
  Desktop::Rect r = desktop.ScreenRect(*button);
  EXPECT_EQ(r.x, 3 + 100);
  EXPECT_EQ(r.y, 3 + 20 + 100);
  desktop.MouseMove(r.x + 1, r.y + 1);
  // This point is 2 pixels across and 7 down in the client area, well outside the button, so the
  // move goes to the picture behind it.
  desktop.MouseMove(5, 30);
  EXPECT_EQ(moves_button, 1);
  EXPECT_EQ(moves_back, 1);
  EXPECT_EQ(surface, 0) << "the background picture covers the surface";
  desktop.MouseDown(r.x + 1, r.y + 1);
  desktop.MouseUp(r.x + 1, r.y + 1);
  EXPECT_EQ(clicks, 1);
  main.enabled = false;
  desktop.MouseDown(r.x + 1, r.y + 1);
  desktop.MouseUp(r.x + 1, r.y + 1);
  EXPECT_EQ(clicks, 1) << "a disabled form takes no input";
  main.enabled = true;

  // Showing the frame makes the text box inside it reachable, and a click there gives it the focus
  // that typing needs.
  frame->SetVisible(true);
  Desktop::Rect t = desktop.ScreenRect(*box);
  desktop.MouseDown(t.x + 2, t.y + 2);
  desktop.MouseUp(t.x + 2, t.y + 2);
  EXPECT_TRUE(box->HasFocus());
  // Typing obeys the box's limit of 4 characters: the rest of the name is dropped, and a backspace
  // then takes off the last letter kept.
  desktop.Type("Anna-Lena");
  EXPECT_EQ(box->text(), "Anna");
  desktop.Key(display::Key::kBackspace);
  EXPECT_EQ(box->text(), "Ann");
}

TEST(Desktop, DropDownListChoosesByClick) {
  Desktop desktop;
  Form main("MainForm");
  main.SetClientSize(4500, 4500);
  Control* combo = main.Create(Kind::ComboBox, "cmbLanguage");
  combo->list_only = true;
  combo->SetLeft(300);
  combo->SetTop(300);
  for (const char* item : {"", "English", "French"}) combo->AddItem(item);
  desktop.SetMain(main);
  desktop.Show(main);
  Desktop::Rect r = desktop.ScreenRect(*combo);
  // A press and release on the closed box opens its list.
  desktop.MouseDown(r.x + 5, r.y + 5);
  desktop.MouseUp(r.x + 5, r.y + 5);
  const int line = (desktop.Render(), 0);  // the list is open now
  (void)line;
  // Third row of the open list.
  int row_height = static_cast<int>(MeasureText("x").height / kTwipsPerPixel);
  // The list hangs below the box: skip 1 pixel for its edge and two rows for the empty item and
  // English, then go 2 pixels into the third row. The press alone makes the choice.
  desktop.MouseDown(r.x + 5, r.y + r.height + 1 + 2 * row_height + 2);
  EXPECT_EQ(combo->text(), "French");
}

TEST(Desktop, RenderDrawsFormsAndTheirControls) {
  Desktop desktop;
  Form main("MainForm");
  main.SetClientSize(100 * kTwipsPerPixel, 50 * kTwipsPerPixel);
  main.back_color = 0x0000FF;  // red, in the 0x00BBGGRR convention
  Control* panel = main.Create(Kind::Frame, "frmPanel");
  panel->border = false;
  panel->back_color = 0xFF0000;  // blue
  // The panel's 150 twips are 10 pixels, so it covers client pixels 10 to 19 both ways. The point
  // 12, 12 lies in it, and 50, 40 lies on the bare form.
  panel->SetLeft(150);
  panel->SetTop(150);
  panel->SetWidth(150);
  panel->SetHeight(150);
  desktop.SetMain(main);
  desktop.Show(main);
  display::Framebuffer frame = desktop.Render();
  // The frame is the client area plus the form's edges: 100 + 2 × 3 wide and 50 + 20 + 2 × 3 high.
  EXPECT_EQ(frame.width(), 106);
  EXPECT_EQ(frame.height(), 76);
  EXPECT_EQ(frame.Get(3 + 50, 23 + 40), display::Rgb(255, 0, 0));
  EXPECT_EQ(frame.Get(3 + 12, 23 + 12), display::Rgb(0, 0, 255));
  panel->SetVisible(false);
  // With the panel hidden, a fresh frame shows the form's own colour at the same point.
  EXPECT_EQ(desktop.Render().Get(3 + 12, 23 + 12), display::Rgb(255, 0, 0));
}

// "Choose one" looks apart from "tick several": option buttons are round with a dot, check boxes
// square with a tick.
TEST(Desktop, OptionButtonsAreRoundAndCheckBoxesSquare) {
  Desktop desktop;
  Form main("MainForm");
  main.SetClientSize(100 * kTwipsPerPixel, 50 * kTwipsPerPixel);
  Control* option = main.Create(Kind::OptionButton, "optOne");
  Control* box = main.Create(Kind::CheckBox, "chkOne");
  for (Control* c : {option, box}) {
    // At 13 pixels high the mark fills the control's height, so its middle is 6 pixels from the
    // top and left, which the samples below rely on.
    c->SetHeight(13 * kTwipsPerPixel);
    c->SetValue(1);
  }
  box->SetTop(20 * kTwipsPerPixel);
  desktop.SetMain(main);
  desktop.Show(main);
  display::Framebuffer frame = desktop.Render();
  const display::Pixel face = ToPixel(kSystemButtonFace), white = display::Rgb(255, 255, 255);
  const Desktop::Rect o = desktop.ScreenRect(*option), b = desktop.ScreenRect(*box);
  EXPECT_EQ(frame.Get(o.x, o.y), face) << "a round box leaves its corners";
  EXPECT_NE(frame.Get(o.x + 6, o.y), face) << "its rim touches the top";
  EXPECT_EQ(frame.Get(o.x + 6, o.y + 6), ToPixel(option->fore_color)) << "the dot";
  // Two pixels down lies between the rim and the dot, where the white inside shows.
  EXPECT_EQ(frame.Get(o.x + 6, o.y + 2), white);
  EXPECT_NE(frame.Get(b.x, b.y), face) << "a square box fills its corners";
  option->SetValue(0);
  EXPECT_EQ(desktop.Render().Get(o.x + 6, o.y + 6), white) << "no dot when not chosen";
}

}  // namespace
}  // namespace platform::forms
