#include "outside/online_service/answer_pool.h"

#include <utility>

#include "outside/online_service/answer.h"

namespace online_service {

AnswerPool::AnswerPool(std::filesystem::path root, int threads, std::function<void()> on_done)
    : root_(std::move(root)), on_done_(std::move(on_done)) {
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

AnswerPool::~AnswerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void AnswerPool::Submit(std::shared_ptr<AnswerJob> job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto& queue = waiting_[job->connection];
    // A connection takes a turn only when it has no job queued or running already; its next
    // job follows when the running one ends.
    if (queue.empty()) turns_.push_back(job->connection);
    queue.push_back(std::move(job));
  }
  wake_.notify_one();
}

void AnswerPool::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !turns_.empty(); });
    if (stopping_) return;
    std::uint64_t connection = turns_.front();
    turns_.pop_front();
    // The job stays at the front of its queue while it runs, so Submit does not give the
    // connection a second turn.
    std::shared_ptr<AnswerJob> job = waiting_[connection].front();
    lock.unlock();
    if (!job->dropped.load()) {
      auto answer = AnswerMessage(root_, job->header, job->request);
      job->answer = answer ? std::move(*answer) : std::vector<char>();
    }
    std::vector<char>().swap(job->request);
    job->done.store(true, std::memory_order_release);
    on_done_();
    lock.lock();
    auto& queue = waiting_[connection];
    queue.pop_front();
    if (queue.empty())
      waiting_.erase(connection);
    else
      turns_.push_back(connection);
  }
}

}  // namespace online_service
