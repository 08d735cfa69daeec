// A few threads that answer the requests too big to answer on the service's connection loop
// (reading and compressing large files), so one client's big files never hold another client.
//
// Each connection's jobs run one at a time in the order given, and connections with work take
// turns, so a greedy client holds at most one thread. A finished job is marked done and the
// owner is told through `on_done` (called on a pool thread, without any lock of the pool held).
// Submit may be called from one thread (the connection loop); the destructor waits for the
// running jobs and drops the waiting ones.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tw_server/message.h"

namespace online_service {

struct AnswerJob {
  std::uint64_t connection = 0;  // whose request this is; jobs of one connection run in order
  tw_server::MessageHeader header;
  std::vector<char> request;         // the whole request message as received
  std::vector<char> answer;          // out: the whole answer message; empty when none is due
  std::atomic<bool> done{false};     // set (release) once `answer` is final
  std::atomic<bool> dropped{false};  // the connection went away: skip the work
};

class AnswerPool {
 public:
  AnswerPool(std::filesystem::path root, int threads, std::function<void()> on_done);
  ~AnswerPool();
  AnswerPool(const AnswerPool&) = delete;
  AnswerPool& operator=(const AnswerPool&) = delete;

  void Submit(std::shared_ptr<AnswerJob> job);

 private:
  void Work();

  std::filesystem::path root_;
  std::function<void()> on_done_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  // Jobs not yet finished per connection (the front one may be running), and the connections
  // whose front job may start, in turn order.
  std::map<std::uint64_t, std::deque<std::shared_ptr<AnswerJob>>> waiting_;
  std::deque<std::uint64_t> turns_;
  std::vector<std::thread> threads_;
};

}  // namespace online_service
