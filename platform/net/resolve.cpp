// Name lookups that never hold the caller for long: the system's resolver works on its own
// threads (getaddrinfo_a, so no thread of ours outlives a library that is unloaded), the caller
// waits a bounded time, and answers are kept per name so that later calls find them.
#include <netdb.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "platform/clock.h"
#include "platform/net.h"

namespace platform::net {

struct FakeNameServer::State {
  std::mutex mutex;
  std::condition_variable answered;
  std::map<std::string, Result<Ipv4>> answers;
  int lookups = 0;
};

namespace {

// Names seldom move: a found address saves a lookup on every reconnection for a minute.
constexpr std::uint32_t kKeepFoundMs = 60000;
// A failure is asked again soon, as the name server may be back.
constexpr std::uint32_t kKeepFailureMs = 3000;
// A name nobody asked for this long is forgotten, so the table holds only names in use.
constexpr std::uint32_t kForgetUnaskedMs = 300000;

Error LookupError(const std::string& host, const std::string& reason) {
  return Error{"cannot resolve \"" + host + "\": " + reason};
}

Result<Ipv4> FirstAddress(const std::string& host, const addrinfo* found) {
  if (found == nullptr) return LookupError(host, "no address");
  Ipv4 result;
  std::memcpy(result.data(), &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, 4);
  return result;
}

// One lookup running on its own. Wait may be called from several threads at once.
class Lookup {
 public:
  virtual ~Lookup() = default;
  // The answer once the lookup has ended; nullopt while it still runs after `timeout_ms`.
  virtual std::optional<Result<Ipv4>> Wait(int timeout_ms) = 0;
};

class SystemLookup final : public Lookup {
 public:
  explicit SystemLookup(const std::string& host) : request_(std::make_unique<Request>(host)) {
    gaicb* list[] = {&request_->block};
    sigevent none{};
    none.sigev_notify = SIGEV_NONE;  // Wait looks for the end itself
    const int error = ::getaddrinfo_a(GAI_NOWAIT, list, 1, &none);
    started_ = error == 0;
    if (!started_) answer_ = LookupError(host, ::gai_strerror(error));
  }

  ~SystemLookup() override {
    if (started_ && ::gai_error(&request_->block) == EAI_INPROGRESS &&
        ::gai_cancel(&request_->block) == EAI_NOTCANCELED) {
      // The resolver's thread still writes into the request: it stays with it.
      static_cast<void>(request_.release());
      return;
    }
    if (request_->block.ar_result != nullptr) ::freeaddrinfo(request_->block.ar_result);
  }

  std::optional<Result<Ipv4>> Wait(int timeout_ms) override {
    {
      std::lock_guard lock(mutex_);
      if (answer_) return answer_;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    const gaicb* list[] = {&request_->block};
    while (::gai_error(&request_->block) == EAI_INPROGRESS) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return std::nullopt;
      const timespec wait{static_cast<time_t>(left.count() / 1000),
                          static_cast<long>(left.count() % 1000) * 1000000};
      ::gai_suspend(list, 1, &wait);  // ends early on signals too: the loop measures again
    }
    std::lock_guard lock(mutex_);
    if (!answer_) {
      const int error = ::gai_error(&request_->block);
      addrinfo* found = request_->block.ar_result;
      answer_ = error == 0 ? FirstAddress(request_->name, found)
                           : LookupError(request_->name, ::gai_strerror(error));
      if (found != nullptr) ::freeaddrinfo(found);
      request_->block.ar_result = nullptr;
    }
    return answer_;
  }

 private:
  // What the resolver's thread reads and writes; its address never changes.
  struct Request {
    explicit Request(const std::string& host) : name(host) {
      hints.ai_family = AF_INET;
      hints.ai_socktype = SOCK_STREAM;
      block.ar_name = name.c_str();
      block.ar_request = &hints;
    }
    std::string name;
    addrinfo hints{};
    gaicb block{};
  };

  std::unique_ptr<Request> request_;
  bool started_ = false;
  std::mutex mutex_;
  std::optional<Result<Ipv4>> answer_;
};

class FakeLookup final : public Lookup {
 public:
  FakeLookup(std::shared_ptr<FakeNameServer::State> state, std::string host)
      : state_(std::move(state)), host_(std::move(host)) {}

  std::optional<Result<Ipv4>> Wait(int timeout_ms) override {
    std::unique_lock lock(state_->mutex);
    const bool answered =
        state_->answered.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                  [&] { return state_->answers.count(host_) != 0; });
    if (!answered) return std::nullopt;
    return state_->answers.at(host_);
  }

 private:
  std::shared_ptr<FakeNameServer::State> state_;
  std::string host_;
};

// The answers kept per name and the lookups running.
class Resolver {
 public:
  Result<Ipv4> Resolve(const std::string& host) {
    std::shared_ptr<Lookup> lookup;
    {
      std::lock_guard lock(mutex_);
      const std::uint32_t now = clock::GetTickCount();
      ForgetOld(now);
      Entry& entry = entries_[host];
      entry.asked_tick = now;
      if (entry.answer && Fresh(entry, now)) return *entry.answer;
      if (!entry.running) entry.running = Start(host);
      lookup = entry.running;
    }
    std::optional<Result<Ipv4>> answer = lookup->Wait(kResolveWaitMs);
    std::lock_guard lock(mutex_);
    Entry& entry = entries_[host];
    if (answer) {
      if (entry.running == lookup) {
        entry.running.reset();
        entry.answer = answer;
        entry.answered_tick = clock::GetTickCount();
      }
      return *answer;
    }
    if (entry.answer && entry.answer->ok()) return *entry.answer;
    return LookupError(host, "the name is still being looked up");
  }

  // Lookups go to `fake` from now on (the system's resolver when null), with nothing kept.
  void UseFake(std::shared_ptr<FakeNameServer::State> fake) {
    std::lock_guard lock(mutex_);
    entries_.clear();
    fake_ = std::move(fake);
  }

 private:
  struct Entry {
    std::shared_ptr<Lookup> running;     // the lookup under way; null when none is
    std::optional<Result<Ipv4>> answer;  // the last lookup's answer
    std::uint32_t answered_tick = 0;     // when it came
    std::uint32_t asked_tick = 0;        // when the name was last asked for
  };

  static bool Fresh(const Entry& entry, std::uint32_t now) {
    return now - entry.answered_tick < (entry.answer->ok() ? kKeepFoundMs : kKeepFailureMs);
  }

  void ForgetOld(std::uint32_t now) {
    std::erase_if(entries_, [&](const auto& item) {
      return !item.second.running && now - item.second.asked_tick >= kForgetUnaskedMs;
    });
  }

  std::shared_ptr<Lookup> Start(const std::string& host) {
    if (!fake_) return std::make_shared<SystemLookup>(host);
    {
      std::lock_guard lock(fake_->mutex);
      ++fake_->lookups;
    }
    return std::make_shared<FakeLookup>(fake_, host);
  }

  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
  std::shared_ptr<FakeNameServer::State> fake_;
};

Resolver& TheResolver() {
  static Resolver resolver;
  return resolver;
}

}  // namespace

Result<Ipv4> ResolveIpv4(const std::string& host) {
  if (host.empty()) return LookupError(host, "empty name");
  // A dotted address needs no name server.
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0) {
    Result<Ipv4> address = FirstAddress(host, found);
    ::freeaddrinfo(found);
    return address;
  }
  return TheResolver().Resolve(host);
}

// --- FakeNameServer ----------------------------------------------------------------------------

FakeNameServer::FakeNameServer() : state_(std::make_shared<State>()) {
  TheResolver().UseFake(state_);
}

FakeNameServer::~FakeNameServer() {
  TheResolver().UseFake(nullptr);
}

void FakeNameServer::Answer(const std::string& host, Result<Ipv4> answer) {
  {
    std::lock_guard lock(state_->mutex);
    state_->answers.insert_or_assign(host, std::move(answer));
  }
  state_->answered.notify_all();
}

void FakeNameServer::Silence(const std::string& host) {
  std::lock_guard lock(state_->mutex);
  state_->answers.erase(host);
}

int FakeNameServer::lookups() const {
  std::lock_guard lock(state_->mutex);
  return state_->lookups;
}

}  // namespace platform::net
