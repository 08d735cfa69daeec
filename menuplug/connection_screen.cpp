// The connection-type screen: four protocol buttons, the address box of protocol 2 and a row of
// three choices, run by the plug-in's own loop.
#include "menuplug/menuplug.h"
#include "menuplug/screen_parts.h"

namespace menuplug {
namespace {

// The value the host puts into CurProtocol when the session is over while the screen runs.
constexpr int kHostEnded = 100;
// The protocol that is reached by address: choosing it shows the address box.
constexpr int kAddressProtocol = 2;

struct ProtocolButton {
  int y;
  int first_frame;  // shown before the first pass
  int chosen_frame;
  int other_frame;  // not chosen, and under the mouse
};

constexpr ProtocolButton kProtocols[] = {
    {275, 0, 1, 2}, {301, 3, 4, 5}, {327, 12, 13, 14}, {353, 15, 16, 17}};

int ChooseConnection() {
  LocalGP package("Interface\\Type_connection");
  SQPicture background("Interface\\Background_Type_Connection.bmp");
  SQPicture crop("Interface\\Background_Type_Connection_Crop.bmp");
  LoadFog(2);
  DialogsSystem set(0, 0);
  int gp = package.GPID;
  AddBackground(set, background);
  set.addPicture(nullptr, 72, 222, &crop, &crop, &crop);

  GP_Button* protocol_buttons[4];
  for (int p = 0; p < 4; ++p) {
    const ProtocolButton& protocol = kProtocols[p];
    protocol_buttons[p] =
        set.addGP_Button(nullptr, 97, protocol.y, gp, protocol.first_frame, protocol.other_frame);
    protocol_buttons[p]->code = p;
    protocol_buttons[p]->on_click = &MMChooseName;
  }
  AddChoiceButton(set, 93, 461, gp, 6, 7, 249);
  AddChoiceButton(set, 238, 461, gp, 8, 9, 250);
  AddChoiceButton(set, 383, 461, gp, 10, 11, kBack);
  GPPicture* address_label = set.addGPPicture(nullptr, 97, 402, gp, 19);
  GPPicture* address_frame = set.addGPPicture(nullptr, 302, 402, gp, 18);
  address_label->flags &= ~qelt::kVisible;
  address_frame->flags &= ~qelt::kVisible;
  InputBox* address =
      set.addInputBox(nullptr, 300, 402, IPADDR, 64, 260, 20, &YellowFont, &WhiteFont);

  ItemChoose = -1;
  NameChoose = 0;
  CurProtocol = 1;
  // The loop below rewrites CurProtocol on every pass, so the host's end mark is looked for
  // right after the host has had the pass, and remembered.
  bool host_ended = false;
  bool first_pass = true;
  do {
    ProcessMessages();
    set.ProcessDialogs();
    set.RefreshView();
    if (CurProtocol == kHostEnded) host_ended = true;

    address->flags &= ~(qelt::kVisible | qelt::kEnabled);
    address_label->flags &= ~qelt::kVisible;
    address_frame->flags &= ~qelt::kVisible;
    for (int p = 0; p < 4; ++p) {
      if (NameChoose != p) {
        protocol_buttons[p]->frame = kProtocols[p].other_frame;
        continue;
      }
      protocol_buttons[p]->frame = kProtocols[p].chosen_frame;
      CurProtocol = p;
      if (p == kAddressProtocol) {
        address_label->flags |= qelt::kVisible;
        address_frame->flags |= qelt::kVisible;
        address->flags |= qelt::kVisible | qelt::kEnabled;
      }
    }
    if (first_pass) SlowLoadPalette(kMenuPalette);
    first_pass = false;
  } while (ItemChoose == -1);

  if (host_ended && ItemChoose != kBack) {
    TOTALEXIT = true;
    CurProtocol = 0;
    ItemChoose = kBack;
  }
  SlowUnLoadPalette(kMenuPalette);
  return ItemChoose;
}

}  // namespace
}  // namespace menuplug

CASTELLAN_EXPORT int MPL_ChooseConnection() {
  return menuplug::Guarded(menuplug::ChooseConnection, menuplug::kBack);
}
