#include "search/threads.h"

#include <cassert>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "search/ordering.h"

namespace {

// Searches are numbered. Each helper records the last one it finished, under
// the pool's lock, and waits for a number above it; the main thread waits
// until every helper has finished the current one. A state per helper, not a
// shared count, so no order of events can leave the pool's idea of who is
// searching off by one.
struct Helper {
  std::thread thread;
  SearchThread state;
  SearchRequest request;
  int id = 0;
  std::uint64_t finished = 0;
  bool quit = false;
};

struct HelperPool {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable idle;
  std::vector<std::unique_ptr<Helper>> helpers;
  std::uint64_t search = 0;  // the number of the current or last search
  HelperSearch work = nullptr;
  std::atomic<bool> abort{false};
};

// Never destroyed: the process may exit while helpers wait for work.
HelperPool& Pool = *new HelperPool;

void helperMain(Helper* helper) {
  for (;;) {
    HelperSearch work = nullptr;
    {
      std::unique_lock lock(Pool.mutex);
      Pool.wake.wait(lock, [&] { return helper->quit || Pool.search != helper->finished; });
      if (helper->quit) return;
      work = Pool.work;
    }
    helper->state.abort = &Pool.abort;
    work(helper->state, helper->request, helper->id);
    {
      const std::lock_guard lock(Pool.mutex);
      helper->finished = Pool.search;
    }
    Pool.idle.notify_all();
  }
}

[[nodiscard]] bool allFinished() {
  for (const auto& helper : Pool.helpers) {
    if (helper->finished != Pool.search) return false;
  }
  return true;
}

}  // namespace

int searchThreadCount() { return static_cast<int>(Pool.helpers.size()) + 1; }

bool setSearchThreadCount(int count) {
  if (count < 1 || count > MAX_SEARCH_THREADS) return false;
  while (searchThreadCount() > count) {
    std::unique_ptr<Helper> helper;
    {
      const std::lock_guard lock(Pool.mutex);
      helper = std::move(Pool.helpers.back());
      Pool.helpers.pop_back();
      helper->quit = true;
    }
    Pool.wake.notify_all();
    helper->thread.join();
  }
  while (searchThreadCount() < count) {
    auto helper = std::make_unique<Helper>();
    helper->id = searchThreadCount();
    // Born waiting for the next search, whatever came before.
    helper->finished = Pool.search;
    Helper* raw = helper.get();
    try {
      raw->thread = std::thread(helperMain, raw);
    } catch (const std::system_error&) {
      return false;
    }
    const std::lock_guard lock(Pool.mutex);
    Pool.helpers.push_back(std::move(helper));
  }
  return true;
}

void startHelpers(const SearchRequest& request, const SearchRoot& root, HelperSearch search) {
  if (Pool.helpers.empty()) return;
  {
    const std::lock_guard lock(Pool.mutex);
    for (const auto& helper : Pool.helpers) {
      helper->request = request;
      helper->state.root = root;
      // Here, not in the helper: the first info line may come before it starts.
      helper->state.publishedNodes.store(0, std::memory_order_relaxed);
      helper->state.publishedFills.store(0, std::memory_order_relaxed);
      helper->state.publishedTbHits.store(0, std::memory_order_relaxed);
    }
    Pool.work = search;
    Pool.abort.store(false);
    Pool.search++;
  }
  Pool.wake.notify_all();
}

void stopHelpers() {
  if (Pool.helpers.empty()) return;
  Pool.abort.store(true);
  std::unique_lock lock(Pool.mutex);
  Pool.idle.wait(lock, allFinished);
}

std::int64_t helperNodes() {
  std::int64_t nodes = 0;
  for (const auto& helper : Pool.helpers)
    nodes += helper->state.publishedNodes.load(std::memory_order_relaxed);
  return nodes;
}

std::uint64_t helperFills() {
  std::uint64_t fills = 0;
  for (const auto& helper : Pool.helpers)
    fills += helper->state.publishedFills.load(std::memory_order_relaxed);
  return fills;
}

std::int64_t helperTbHits() {
  std::int64_t hits = 0;
  for (const auto& helper : Pool.helpers)
    hits += helper->state.publishedTbHits.load(std::memory_order_relaxed);
  return hits;
}

const SearchThread& helperThread(int id) {
  assert(id >= 1 && id < searchThreadCount());
  return Pool.helpers[static_cast<std::size_t>(id - 1)]->state;
}

void clearHelperMemory() {
  for (const auto& helper : Pool.helpers) clearKillers(helper->state);
}
