// The host's plain services: globals, texts, screen and palette calls, the message pump, the
// menu loops and their click callbacks, and the player files.
#include <cstring>
#include <string_view>

#include "outside/qelt_host/internal.h"
#include "platform/files.h"
#include "platform/paths.h"

using qelt_host::internal::GetState;
using qelt_host::internal::Log;

// Menus here communicate through globals: a click callback copies its widget's code into
// ItemChoose, and RunMenu repeats passes until that is no longer -1. A pass calls ProcessMessages,
// ProcessDialogs and RefreshView in that order, so input is gathered, acted on and then drawn.
// Quitting uses the same route, as ProcessMessages fills an unset ItemChoose and the loop ends by
// itself. The options loop is built on RunMenu and stores the player's settings only when they are
// accepted. Several of the other calls do no more than add a line to the call log.
int ItemChoose;
int NameChoose;
int CurProtocol;
bool TOTALEXIT;
char PlName[qelt::kPlNameSize];
char IPADDR[qelt::kIpAddrSize];
char RECFILE[qelt::kRecFileSize];
char BuildVersion[qelt::kBuildVersionSize];
int FPSTime;
int ScrollSpeed;
int WarSound;
int MidiSound;
bool KeyPressed;

int RealLx = qelt_host::kScreenWidth;
int RSCRSizeY = qelt_host::kScreenHeight;
int SCRSizeX = qelt_host::kScreenWidth;

namespace qelt_host::internal {
namespace {

// Options that only the host's options loop keeps.
struct HostOptions {
  int music = 0;       // line of the music drop-down
  int game_speed = 0;  // line of the speed drop-down
  bool recording = false;
};
// Outlives the options screen, so the next visit starts from the last accepted values.
HostOptions host_options;

// Takes the size from the array type, so a plain pointer does not compile. Longer text is cut and
// the terminator always fits: 20 characters into a 16-byte buffer leave 15 and the zero.
template <size_t N>
void SetText(char (&buffer)[N], std::string_view text) {
  size_t length = std::min(text.size(), N - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = 0;
}

}  // namespace

void SetDefaultGlobals() {
  // -1 stands for "nothing chosen yet", which RunMenu and ProcessMessages both test for.
  ItemChoose = -1;
  NameChoose = -1;
  CurProtocol = 0;
  TOTALEXIT = false;
  SetText(PlName, "");
  SetText(IPADDR, "");
  SetText(RECFILE, "");
  SetText(BuildVersion, "Build 1.00 (stand-in)");
  FPSTime = 30;
  ScrollSpeed = 4;
  WarSound = 80;
  MidiSound = 80;
  KeyPressed = false;
  host_options = {};
}

namespace {
// The globals hold their start values from the moment the library is loaded.
[[maybe_unused]] const bool defaults_set = (SetDefaultGlobals(), true);
}  // namespace

}  // namespace qelt_host::internal

// ---------------------------------------------------------------------------------------------
// Texts and sounds

const char* GetTextByID(const char* id) {
  static constexpr struct {
    const char* id;
    const char* text;
  } kTexts[] = {
      {"MMSINGLE", "Single player"},
      {"MMMULTI", "Multiplayer"},
      {"MMLOAD", "Load a saved game"},
      {"MMOPTIONS", "Options"},
      {"MMVIDEO", "Watch the videos"},
      {"MMEXIT", "Leave the game"},
      {"SCOMPAGIN", "Play a campaign"},
      {"SMISSION", "Play one mission"},
      {"SRANDOM", "Play on a random map"},
      {"SBACK", "Back to the main menu"},
      {"MDEATHM", "Deathmatch"},
      {"MHISTBATT", "Historical battle"},
      {"MBACK", "Back to the main menu"},
      {"SLOWMOD", "Slow"},
      {"FASTMOD", "Fast"},
      {"NOCD", "No music"},
      {"NATMUS", "National music"},
      {"RNDMUS", "Random music"},
  };
  for (const auto& entry : kTexts)
    if (std::strcmp(entry.id, id) == 0) return entry.text;
  // An unknown id comes back as its own text. That pointer is the caller's, so it lives only as
  // long as the caller's string, unlike the table's texts.
  return id;
}

int GETS(const char* name) {
  return std::strcmp(name, "@MOUSESOUND") == 0 ? 1 : -1;
}

int GetRLCStrWidth(const char* text, RLCFont* font) {
  return qelt_host::internal::TextWidth(font->pixel_size, text);
}

// ---------------------------------------------------------------------------------------------
// Screen and palette

void SetRLCWindow(int x, int y, int width, int height, int line_length) {
  Log("SetRLCWindow " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) +
      " " + std::to_string(height) + " " + std::to_string(line_length));
  // line_length is logged but has no part in the clipping.
  qelt_host::internal::SetClip(x, y, width, height);
}

void CBar(int x, int y, int width, int height, int colour) {
  Log("CBar " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
      std::to_string(height) + " " + std::to_string(colour));
  // The colour is a palette index; this host's palette is a grey ramp.
  std::uint32_t grey = static_cast<std::uint32_t>(colour) & 0xFF;
  // Full alpha makes the bar replace what is under it. Index 128 gives 0xFF808080, and only the
  // low byte counts, so 300 draws like 44.
  qelt_host::internal::Fill(x, y, width, height, 0xFF000000 | grey << 16 | grey << 8 | grey);
}

// Fog and palette calls change no drawing state; CBar gets its grey from the index itself,
// whichever palette was named last.
void LoadFog(int kind) {
  Log("LoadFog " + std::to_string(kind));
}
void SlowLoadPalette(const char* path) {
  Log(std::string("SlowLoadPalette ") + path);
}
void SlowUnLoadPalette(const char* path) {
  Log(std::string("SlowUnLoadPalette ") + path);
}

// ---------------------------------------------------------------------------------------------
// Message pump

void ProcessMessages() {
  auto& state = GetState();
  // The hook runs before input is collected, so an event it queues is delivered in this same pass.
  if (state.pass_hook) state.pass_hook(state.frame);
  if (state.event_source)
    for (const auto& event : state.event_source()) state.pass_events.push_back(event);
  for (; !state.queued.empty(); state.queued.pop_front())
    state.pass_events.push_back(state.queued.front());
  // The events are only looked at here and stay in pass_events for ProcessDialogs to take.
  for (const auto& event : state.pass_events) {
    if (event.kind == platform::display::EventKind::KeyDown) KeyPressed = true;
    if (event.kind == platform::display::EventKind::Quit) state.quitting = true;
  }
  // Repeated on each call while the host is quitting, so a menu loop entered later also ends after
  // one pass.
  if (state.quitting) {
    TOTALEXIT = true;
    CurProtocol = 100;
    // A choice already made is kept.
    if (ItemChoose == -1) ItemChoose = qelt_host::kQuitChoice;
  }
}

// The host's standard keys need nothing on these screens; the press is acknowledged.
void StdKeys() {
  KeyPressed = false;
}

// ---------------------------------------------------------------------------------------------
// Menu loops and click callbacks

namespace {

// Runs `set` until a widget sets ItemChoose; a quitting host ends with `back_code`.
int RunMenu(DialogsSystem* set, int back_code) {
  // Without this the choice from the previous menu would end the new one before its first frame.
  ItemChoose = -1;
  // Tested only between passes: once ItemChoose is set, the pass still finishes its input and
  // drawing, so at least one frame is shown.
  while (ItemChoose == -1) {
    ProcessMessages();
    set->ProcessDialogs();
    set->RefreshView();
  }
  // Quitting wins even over a real choice made in the same pass.
  return qelt_host::Quitting() ? back_code : ItemChoose;
}

// The same value as kQuitChoice, so a quitting main menu returns what ProcessMessages writes into
// an unset ItemChoose.
constexpr int kMainMenuExit = 255;
// Both submenus return this when the host quits, although ItemChoose itself may hold 255.
constexpr int kBack = 5;
constexpr int kOptionsOk = 245;
constexpr int kOptionsRecord = 77;
constexpr int kRecordOff = 20;  // frames of the record switch
constexpr int kRecordOn = 19;

}  // namespace

int processMainMenu_InternalLoop(DialogsSystem* set) {
  Log("processMainMenu_InternalLoop");
  return RunMenu(set, kMainMenuExit);
}

int MM_ProcessSinglePlayer_InternalLoop(DialogsSystem* set) {
  Log("MM_ProcessSinglePlayer_InternalLoop");
  return RunMenu(set, kBack);
}

int MM_ProcessMultiPlayer_InternalLoop(DialogsSystem* set) {
  Log("MM_ProcessMultiPlayer_InternalLoop");
  return RunMenu(set, kBack);
}

// Runs the menu again after each click on the record switch and leaves on any other code. True
// means the settings were accepted and stored; on false the sound, speed and frame globals and
// host_options are as they were.
bool ProcessMenuOptions_InternalLoop(DialogsSystem* set, ComboBox* music, GP_Button* record_mode,
                                     InputBox* record_file, GP_Button* record,
                                     GPPicture* music_mark, GPPicture* sound_mark,
                                     GPPicture* speed_mark, GPPicture* fps_mark,
                                     GP_ScrollBar* music_volume, GP_ScrollBar* sound_volume,
                                     GP_ScrollBar* fps, GP_ScrollBar* scroll_speed, ComboBox* first,
                                     ComboBox* game_speed) {
  Log("ProcessMenuOptions_InternalLoop");
  // Describe is called on all fourteen widgets, so none may be null. The explicit element type is
  // needed because the pointers have different classes.
  for (const SimpleDialog* widget : std::initializer_list<const SimpleDialog*>{
           music, record_mode, record_file, record, music_mark, sound_mark, speed_mark, fps_mark,
           music_volume, sound_volume, fps, scroll_speed, first, game_speed})
    Log(" " + widget->Describe());

  auto& options = qelt_host::internal::host_options;
  music->current_line = options.music;
  game_speed->current_line = options.game_speed;
  // Works on a copy, so leaving without accepting forgets the switch.
  bool recording = options.recording;
  for (;;) {
    // Set again before each run, so the button and the file box follow the switch that was just
    // flipped.
    record->frame = recording ? kRecordOn : kRecordOff;
    record_file->flags =
        recording ? (record_file->flags | qelt::kEnabled) : (record_file->flags & ~qelt::kEnabled);
    // The -1 returned on quitting can never equal the record code, so quitting always leaves the
    // loop.
    if (RunMenu(set, -1) != kOptionsRecord) break;
    recording = !recording;
  }
  // Quitting is tested separately because ItemChoose can still hold the accepting code when the
  // window closes in the same pass.
  if (qelt_host::Quitting() || ItemChoose != kOptionsOk) return false;
  // The bar runs backwards: with a maximum of 60, position 20 stores 40 and the far end stores 0.
  FPSTime = fps->max_value - fps->position;
  // Position 0 stores 2, and position 2 stores the start value of 4.
  ScrollSpeed = scroll_speed->position + 2;
  WarSound = sound_volume->position;
  MidiSound = music_volume->position;
  options = {music->current_line, game_speed->current_line, recording};
  return true;
}

// Setting ItemChoose is what ends RunMenu, so a widget using this callback needs a code other than
// -1.
bool MMItemChoose(SimpleDialog* widget) {
  ItemChoose = widget->code;
  return true;
}

// RunMenu does not watch NameChoose, so this click alone leaves the menu running.
bool MMChooseName(SimpleDialog* widget) {
  NameChoose = widget->code;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Player files and data

struct GFILE {
  std::string bytes;
  // Index of the next unread byte; it stops at the size of `bytes`.
  size_t next = 0;
};

// Reads the whole file at once, so later changes on disk are not seen. Returns null for modes
// other than "r" and "rb" or when the read fails; otherwise the caller owns the result and must
// pass it to Gclose.
GFILE* Gopen(const char* name, const char* mode) {
  Log(std::string("Gopen ") + name + " " + mode);
  if (std::strcmp(mode, "r") != 0 && std::strcmp(mode, "rb") != 0) return nullptr;
  auto bytes = platform::files::ReadFile(platform::paths::ToHostPath(name));
  if (!bytes) return nullptr;
  return new GFILE{std::move(*bytes)};
}

int Ggetch(GFILE* file) {
  if (file->next >= file->bytes.size()) return -1;
  // The cast keeps a 0xFF byte as 255, distinct from the -1 that marks the end.
  return static_cast<unsigned char>(file->bytes[file->next++]);
}

void Gclose(GFILE* file) {
  Log("Gclose");
  delete file;
}

int GetCDVolume() {
  Log("GetCDVolume");
  return GetState().cd_volume;
}

// Loading and saving touch no file and leave PlName alone; the log line shows the name as it was
// at the call.
void LoadPlayerData() {
  Log(std::string("LoadPlayerData ") + PlName);
}
void SavePlayerData() {
  Log(std::string("SavePlayerData ") + PlName);
}
