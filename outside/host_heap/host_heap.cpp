/*
 * Hands out heap blocks through malloc and keeps an atomic count of the live ones, and prints
 * assertion reports while also recording them in a list. Allocating and freeing need no lock of
 * their own, whereas recording, copying and clearing the list go through one mutex. A size that is
 * negative or cannot be met ends in the same abort.
 */
#include "outside/host_heap/host_heap.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace host_heap {
namespace {

std::atomic<long> live_blocks{0};

std::mutex& AssertionMutex() {
  static auto* mutex = new std::mutex;  // immortal: libraries may report while the process ends
  return *mutex;
}

std::vector<std::string>& AssertionLog() {
  static auto* log = new std::vector<std::string>;
  return *log;
}

[[noreturn]] void OutOfMemory(int size) {
  std::fprintf(stderr, "host heap: cannot allocate %d bytes\n", size);
  std::abort();
}

}  // namespace

long LiveBlocks() { return live_blocks.load(); }

std::vector<std::string> Assertions() {
  std::lock_guard lock(AssertionMutex());
  return AssertionLog();
}

void ClearAssertions() {
  std::lock_guard lock(AssertionMutex());
  AssertionLog().clear();
}

}  // namespace host_heap

__attribute__((visibility("default"))) void* _ExMalloc(int size) {
  if (size < 0) host_heap::OutOfMemory(size);
  // A size of 0 asks for 1 byte: malloc(0) may return null, which the next check would take for
  // exhaustion.
  void* block = std::malloc(size > 0 ? static_cast<size_t>(size) : 1);
  if (!block) host_heap::OutOfMemory(size);
  ++host_heap::live_blocks;
  return block;
}

// Resizing leaves the count alone, since one block replaces another; only a null block, passed on
// as a first allocation, raises it.
__attribute__((visibility("default"))) void* _ExRealloc(void* block, int size) {
  if (!block) return _ExMalloc(size);
  if (size < 0) host_heap::OutOfMemory(size);
  void* grown = std::realloc(block, size > 0 ? static_cast<size_t>(size) : 1);
  if (!grown) host_heap::OutOfMemory(size);
  return grown;
}

__attribute__((visibility("default"))) void _ExFree(void* block) {
  if (!block) return;
  --host_heap::live_blocks;
  std::free(block);
}

__attribute__((visibility("default"))) void SmartAssert(const char* file, int line,
                                                        const char* expression) {
  std::fprintf(stderr, "assertion failed: %s:%d: %s\n", file, line, expression);
  std::lock_guard lock(host_heap::AssertionMutex());
  host_heap::AssertionLog().push_back(std::string(file) + ":" + std::to_string(line) + ":" +
                                      expression);
}
