// The sound system's globals: the output, the registry, the group volumes and the refill
// thread, all behind one recursive lock.
#include <array>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <thread>

#include "installer/sound/ds_sound.h"
#include "installer/sound/system.h"

namespace installer::sound {
namespace {

constexpr std::size_t kInitialRegistryCapacity = 100;
constexpr auto kRefillPeriod = std::chrono::milliseconds(250);
constexpr int kCooperativeNormal = 1;
constexpr int kCooperativePriority = 2;
constexpr std::size_t kMaxNameLength = 255;

// `mutex` guards `stop` alone, and `wake` cuts the 250 ms wait short when it is set.
struct RefillThread {
  std::thread thread;
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;
};

struct State {
  std::recursive_mutex lock;
  std::unique_ptr<platform::audio::Device> device;
  void* window = nullptr;
  std::array<float, kGroupCount> group_volumes{};  // 0.0 until the application sets them
  // The registry: `count` entries in use (some maybe empty), room for entries.size().
  std::vector<Sound*> entries = std::vector<Sound*>(kInitialRegistryCapacity, nullptr);
  // Never goes down: a removed sound leaves a null slot below it for reuse, so loops up to `count`
  // must skip nulls.
  std::size_t count = 0;
  BadFileNotice notice;
  // Its own lock: the thread takes the sound lock for each pass, so joining it must not.
  std::mutex thread_lock;
  std::unique_ptr<RefillThread> refill;
};

// Never destroyed: sound handles in other static objects may still reach the registry while
// the program exits. ExitGuard below stops the threads in time.
State& GetState() {
  static State* state = new State;
  return *state;
}

// Must not be called with the sound lock held: the thread may be waiting for that lock in
// RefillStreams, and the join would then never return.
void StopRefillThread() {
  State& state = GetState();
  std::lock_guard guard(state.thread_lock);
  if (!state.refill) return;
  {
    // Setting `stop` under the mutex means the thread cannot test it, miss the notification and
    // then sleep a full period.
    std::lock_guard lock(state.refill->mutex);
    state.refill->stop = true;
  }
  state.refill->wake.notify_all();
  state.refill->thread.join();
  state.refill.reset();
}

void StartRefillThread() {
  State& state = GetState();
  std::lock_guard guard(state.thread_lock);
  if (state.refill) return;
  state.refill = std::make_unique<RefillThread>();
  // The thread may keep this raw pointer because StopRefillThread resets the owner only after the
  // join.
  RefillThread* refill = state.refill.get();
  refill->thread = std::thread([refill] {
    std::unique_lock lock(refill->mutex);
    // wait_for returns the predicate's value: false after 250 ms without a stop, which runs a
    // pass, and true once `stop` is set, which ends the loop.
    while (!refill->wake.wait_for(lock, kRefillPeriod, [refill] { return refill->stop; })) {
      // Released during the pass, so StopRefillThread can set `stop` without waiting for the pass
      // to finish.
      lock.unlock();
      RefillStreams();
      lock.lock();
    }
  });
}

// At exit the refill thread is stopped and joined before anything is torn down, and the output
// is closed (which joins its mixer); the registry itself stays.
struct ExitGuard {
  ExitGuard() { GetState(); }
  ~ExitGuard() {
    StopRefillThread();
    std::lock_guard lock(GetState().lock);
    GetState().device.reset();
  }
} exit_guard;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// ---- Shared with the other files ---------------------------------------------------------------

std::recursive_mutex& SoundLock() {
  return GetState().lock;
}

// Takes the first null slot below `count` before using a new one, so slot order need not be the
// order of creation. There is no check for a sound registered twice.
void RegisterSound(Sound* sound) {
  State& state = GetState();
  std::lock_guard lock(state.lock);
  for (std::size_t i = 0; i < state.count; ++i) {
    if (!state.entries[i]) {
      state.entries[i] = sound;
      return;
    }
  }
  if (state.count == state.entries.size()) {
    // Grows by half: 100, 150, 225.
    state.entries.resize(state.entries.size() + state.entries.size() / 2, nullptr);
  }
  state.entries[state.count++] = sound;
}

// Finding nothing is normal, since DestroySound clears the slot before it deletes the sound.
void UnregisterSound(Sound* sound) {
  State& state = GetState();
  std::lock_guard lock(state.lock);
  for (std::size_t i = 0; i < state.count; ++i) {
    if (state.entries[i] == sound) {
      state.entries[i] = nullptr;
      return;
    }
  }
}

void* SoundWindow() {
  return GetState().window;
}

// DsSound::Load calls this while holding the sound lock, so `notice` runs under it and may call
// back into the sound system on the same thread.
void ShowBadFile(const std::string& name) {
  State& state = GetState();
  if (state.notice) {
    state.notice(state.window, name, "sound file is bad");
  } else {
    std::fprintf(stderr, "sound file is bad: %s\n", name.c_str());
  }
}

// ---- Sound base ------------------------------------------------------------------------------

Sound::~Sound() {
  UnregisterSound(this);
}

void Sound::SetName(std::string_view name) {
  name_ = std::string(name.substr(0, std::min(name.size(), kMaxNameLength)));
}

void Sound::SetGroup(int group) {
  // Group 1 gives 8 and group 3 gives 24. The mask keeps the two group bits only, so a group of 5
  // (40 before masking) is stored as 1.
  std::uint32_t bits = (static_cast<std::uint32_t>(group) << kFlagGroupShift) & kFlagGroupMask;
  flags_.store((flags_.load() & ~kFlagGroupMask) | bits);
}

// Atomic read-modify-write, so changing one flag leaves the others as they are.
void Sound::SetFlag(std::uint32_t flag, bool on) {
  if (on) {
    flags_.fetch_or(flag);
  } else {
    flags_.fetch_and(~flag);
  }
}

// ---- The interface ---------------------------------------------------------------------------

void InitSound(void* window) {
  InitSound(window, SoundOptions{});
}

void InitSound(void* window, const SoundOptions& options) {
  State& state = GetState();
  {
    std::lock_guard lock(state.lock);
    state.window = window;
    auto device = platform::audio::Device::Open(options.device);
    // Each step runs only if the one before succeeded, and the device is stored only after all of
    // them. Otherwise the local one is closed on leaving this block.
    platform::Status ready = device ? (*device)->SetCooperativeLevel(window, kCooperativePriority)
                                    : platform::Status(platform::Error{device.error()});
    if (ready) ready = (*device)->SetPrimaryFormat(platform::audio::WaveFormat{});
    if (ready) {
      state.device = std::move(*device);
    } else {
      std::fprintf(stderr, "sound: silent: %s\n", ready.error().c_str());
    }
  }
  // Outside the block above on purpose: ShutdownSound joins the refill thread, which must not
  // happen under the sound lock.
  if (!SoundDevice()) {
    ShutdownSound();
    return;
  }
  if (options.refill_thread) StartRefillThread();
}

void ShutdownSound() {
  // Comes before the lock is taken, for the same reason, and no refill pass can then meet a sound
  // being destroyed.
  StopRefillThread();
  State& state = GetState();
  std::lock_guard lock(state.lock);
  // DestroySound empties a slot without moving the others, so the index stays valid while going
  // down.
  for (std::size_t i = state.count; i-- > 0;) {
    if (state.entries[i]) DestroySound(state.entries[i]);
  }
  if (state.device) {
    (void)state.device->SetCooperativeLevel(state.window, kCooperativeNormal);
    state.device.reset();
  }
}

Sound* CreateSound(std::string_view path, int group) {
  if (path.empty()) return nullptr;
  std::lock_guard lock(SoundLock());
  // A duplicate takes its group from the sound found, so `group` matters only for a name not yet
  // registered. Duplicate has also registered it already.
  if (Sound* known = FindSound(path)) return known->Duplicate();
  auto* sound = new DsSound(path, group);
  // Load reports a bad file itself and leaves the sound without a buffer; it is registered all the
  // same.
  sound->Load();
  RegisterSound(sound);
  return sound;
}

// The pointer is compared with the registry before it is used, so a null or already removed sound
// is not touched.
void DestroySound(Sound* sound) {
  State& state = GetState();
  std::lock_guard lock(state.lock);
  for (std::size_t i = 0; sound && i < state.count; ++i) {
    if (state.entries[i] == sound) {
      // Emptied first, so the base destructor's UnregisterSound finds nothing left to clear. The
      // lock is held throughout, which keeps refill passes out until the sound is gone.
      state.entries[i] = nullptr;
      delete sound;
      return;
    }
  }
}

// "First" means the lowest slot, which may hold a newer sound if an older one there was destroyed.
Sound* FindSound(std::string_view name) {
  State& state = GetState();
  std::lock_guard lock(state.lock);
  for (std::size_t i = 0; i < state.count; ++i) {
    if (state.entries[i] && EqualsIgnoringCase(state.entries[i]->name(), name)) {
      return state.entries[i];
    }
  }
  return nullptr;
}

void SetGroupVolume(float volume, int group) {
  State& state = GetState();
  std::lock_guard lock(state.lock);
  if (group < 0 || group >= kGroupCount) return;  // the original wrote past its four groups
  state.group_volumes[group] = volume;
  for (std::size_t i = state.count; i-- > 0;) {
    // SetVolume combines the sound's own volume with the group's, so passing the stored value
    // again brings in the new group volume. Sounds of other groups get the same result as before.
    if (state.entries[i]) state.entries[i]->SetVolume(state.entries[i]->volume());
  }
}

float GroupVolume(int group) {
  State& state = GetState();
  std::lock_guard lock(state.lock);
  return group >= 0 && group < kGroupCount ? state.group_volumes[group] : 0.0f;
}

void RefillStreams() {
  State& state = GetState();
  std::lock_guard lock(state.lock);
  for (std::size_t i = 0; i < state.count; ++i) {
    // A stream that reaches its end clears its own flag through Rewind, so later passes leave it
    // alone.
    if (state.entries[i] && (state.entries[i]->flags() & kFlagRefill)) state.entries[i]->Refill();
  }
}

// The lock covers only the read; the pointer stays good until ShutdownSound or program exit closes
// the device.
platform::audio::Device* SoundDevice() {
  State& state = GetState();
  std::lock_guard lock(state.lock);
  return state.device.get();
}

std::vector<Sound*> RegisteredSounds() {
  State& state = GetState();
  std::lock_guard lock(state.lock);
  // A copy of the pointers, nulls included; it does not keep the sounds alive.
  return {state.entries.begin(), state.entries.begin() + static_cast<std::ptrdiff_t>(state.count)};
}

std::size_t RegistryCapacity() {
  State& state = GetState();
  std::lock_guard lock(state.lock);
  return state.entries.size();
}

void SetBadFileNotice(BadFileNotice notice) {
  State& state = GetState();
  std::lock_guard lock(state.lock);
  state.notice = std::move(notice);
}

}  // namespace installer::sound
