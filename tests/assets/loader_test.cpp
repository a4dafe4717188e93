#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/assets/loader.h"
#include "core/base/thread_index.h"
#include "core/threads/mutex.h"
#include "tests/assets/assets_fixture.h"

namespace RE50 {
namespace {

class LoaderTest : public AssetsTest {
 protected:
  void SetUp() override {
    AssetsTest::SetUp();
    m_loader = &m_manager->GetLoader();
  }

  // An asset that reports its loads to m_order.
  std::shared_ptr<TFakeAsset> Job(const std::string& name, bool succeeds = true) {
    auto job = Make(name, succeeds);
    job->order = &m_order;
    return job;
  }
  // A job that holds the loader thread inside its Load until m_gate opens;
  // answers once the loader is there.
  std::shared_ptr<TFakeAsset> HoldLoader() {
    auto blocker = Job("blocker");
    blocker->gate = &m_gate;
    m_loader->Enqueue(blocker, false);
    m_gate.WaitArrived();
    return blocker;
  }
  // Pauses the loader while it is held in the blocker's Load: the gate opens
  // once the pause has begun, and Pause returns after that load is done.
  void PauseDuringLoad() {
    std::thread opener([&] {
      WaitFor([&] { return m_loader->IsPaused(); });
      m_gate.Open();
    });
    m_loader->Pause();
    opener.join();
  }
  bool WaitLoaded(const std::vector<std::shared_ptr<TFakeAsset>>& jobs) {
    return WaitFor([&] {
      for (const auto& job : jobs) {
        if (job->GetLoadState() == kAssetNotLoaded) {
          return false;
        }
      }
      return m_loader->GetPendingCount() == 0;
    });
  }

  TLoader* m_loader = nullptr;
  TLoadOrder m_order;
  TGate m_gate;
};

TEST_F(LoaderTest, IsTheSingleLoaderAndRunsOnItsOwnThread) {
  EXPECT_EQ(TLoader::Get(), m_loader);
  ASSERT_TRUE(WaitFor([&] { return m_loader->GetThreadIndex() >= 0; }));
  EXPECT_FALSE(m_loader->IsLoaderThread());
  std::atomic<bool> onLoader{false};
  auto job = Job("a");
  job->duringLoad = [&] { onLoader = m_loader->IsLoaderThread(); };
  m_loader->Enqueue(job, false);
  ASSERT_TRUE(WaitLoaded({job}));
  EXPECT_TRUE(onLoader.load());
}

TEST_F(LoaderTest, UrgentJobsOvertakeTheQueue) {
  struct Case {
    const char* title;
    std::vector<std::pair<std::string, bool>> enqueued;  // name, urgent
    std::vector<std::string> order;                      // loads after the blocker
  };
  const std::vector<Case> cases = {
      {"one urgent", {{"a", false}, {"b", false}, {"c", true}}, {"c", "a", "b"}},
      // The replaced urgent job is not lost: it goes first in line.
      {"two urgent", {{"a", false}, {"b", false}, {"c", true}, {"d", true}}, {"d", "c", "a", "b"}},
      {"urgent leaves its queue place", {{"a", false}, {"b", false}, {"b", true}}, {"b", "a"}},
      {"same urgent twice", {{"a", false}, {"c", true}, {"c", true}}, {"c", "a"}},
      // The job being loaded goes first again, and is not loaded twice.
      {"urgent current", {{"a", false}, {"blocker", true}}, {"a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    TLoadOrder order;
    TGate gate;
    auto blocker = Make("blocker");
    blocker->order = &order;
    blocker->gate = &gate;
    m_loader->Enqueue(blocker, false);
    gate.WaitArrived();
    std::map<std::string, std::shared_ptr<TFakeAsset>> jobs = {{"blocker", blocker}};
    for (const auto& [name, urgent] : c.enqueued) {
      auto& job = jobs[name];
      if (!job) {
        job = Make(name);
        job->order = &order;
      }
      m_loader->Enqueue(job, urgent);
    }
    gate.Open();
    std::vector<std::shared_ptr<TFakeAsset>> all;
    for (const auto& entry : jobs) {
      all.push_back(entry.second);
    }
    ASSERT_TRUE(WaitLoaded(all));
    std::vector<std::string> expected = {"blocker"};
    expected.insert(expected.end(), c.order.begin(), c.order.end());
    EXPECT_EQ(order.Names(), expected);
    m_manager->PumpLoader();
  }
}

// A reload asked for as a load ends (the state already published, then set
// back) must be done: dropped, its caller's EnsureLoaded waited for ever.
TEST_F(LoaderTest, AnUrgentRequestForTheLoadInProgressIsKeptUntilItEnds) {
  auto blocker = HoldLoader();
  blocker->RequestLoad(true);
  EXPECT_EQ(m_loader->GetPendingCount(), 1u);
  m_gate.Open();
  ASSERT_TRUE(WaitLoaded({blocker}));
  EXPECT_EQ(blocker->GetLoadState(), kAssetLoaded);
  EXPECT_EQ(m_order.Names(), std::vector<std::string>{"blocker"});
}

TEST_F(LoaderTest, PauseThenResumeCompletesWithoutAnotherEnqueue) {
  auto blocker = HoldLoader();
  // The load in progress goes back to the queue.
  PauseDuringLoad();
  EXPECT_TRUE(m_loader->IsPausedByCaller());
  EXPECT_EQ(blocker->GetLoadState(), kAssetNotLoaded);
  EXPECT_EQ(blocker->loads.load(), 1);

  auto later = Job("later");
  m_loader->Enqueue(later, false);
  // Nothing starts while this thread holds the loader.
  EXPECT_EQ(m_loader->GetPendingCount(), 2u);
  EXPECT_EQ(later->loads.load(), 0);

  m_loader->Resume();
  EXPECT_FALSE(m_loader->IsPaused());
  ASSERT_TRUE(WaitLoaded({blocker, later}));
  EXPECT_EQ(blocker->GetLoadState(), kAssetLoaded);
  EXPECT_EQ(blocker->loads.load(), 2);
  EXPECT_EQ(later->GetLoadState(), kAssetLoaded);
  EXPECT_EQ(m_order.Names(), (std::vector<std::string>{"blocker", "blocker", "later"}));
}

TEST_F(LoaderTest, PauseAndResumeAreIdempotent) {
  m_loader->Pause();
  m_loader->Pause();
  m_loader->Resume();
  EXPECT_FALSE(m_loader->IsPaused());
  m_loader->Resume();
  auto job = Job("a");
  m_loader->Enqueue(job, false);
  ASSERT_TRUE(WaitLoaded({job}));
}

TEST_F(LoaderTest, AbortRedoesTheLoadInProgressOnly) {
  auto blocker = HoldLoader();
  m_loader->RequestAbort();
  EXPECT_TRUE(m_loader->IsAbortRequested());
  auto queued = Job("queued");
  m_loader->Enqueue(queued, false);
  // An Enqueue does not cancel the abort of the load in progress.
  EXPECT_TRUE(m_loader->IsAbortRequested());
  m_gate.Open();
  // Retried with no further Enqueue, and the abort does not stick.
  ASSERT_TRUE(WaitLoaded({blocker, queued}));
  EXPECT_EQ(blocker->GetLoadState(), kAssetLoaded);
  EXPECT_EQ(blocker->loads.load(), 2);
  EXPECT_EQ(queued->loads.load(), 1);
  EXPECT_EQ(m_order.Names(), (std::vector<std::string>{"blocker", "queued", "blocker"}));

  // Asked for while nothing loads: the next job starts after it, so it counts.
  m_loader->RequestAbort();
  auto fresh = Job("fresh");
  m_loader->Enqueue(fresh, false);
  ASSERT_TRUE(WaitLoaded({fresh}));
  EXPECT_EQ(fresh->loads.load(), 1);
  EXPECT_FALSE(m_loader->IsAbortRequested());
}

TEST_F(LoaderTest, AbortWhilePausedRedoesTheHeldLoadAfterResume) {
  auto blocker = HoldLoader();
  PauseDuringLoad();
  m_loader->RequestAbort();
  m_loader->Resume();
  // Still set until the loader takes its next job.
  ASSERT_TRUE(WaitLoaded({blocker}));
  EXPECT_EQ(blocker->GetLoadState(), kAssetLoaded);
  EXPECT_EQ(blocker->loads.load(), 2);
}

TEST_F(LoaderTest, FailedLoadsEndFailedAndArePublished) {
  auto broken = Job("broken", false);
  broken->RequestLoad(false);
  ASSERT_TRUE(WaitFor([&] { return m_loader->GetFinishedCount() == 1; }));
  EXPECT_EQ(broken->GetLoadState(), kAssetFailed);
  m_manager->PumpLoader();
  EXPECT_EQ(m_loader->GetFinishedCount(), 0u);

  // A reload request starts from not loaded again.
  broken->RequestLoad(true);
  ASSERT_TRUE(WaitFor([&] { return m_loader->GetFinishedCount() == 1; }));
  EXPECT_EQ(broken->GetLoadState(), kAssetFailed);
  EXPECT_EQ(broken->loads.load(), 2);
}

// Busy from the queue through the running load until the finished load is
// released: the heap's freed memory is given back only after all of that.
TEST_F(LoaderTest, IsBusyUntilTheFinishedLoadIsReleased) {
  EXPECT_FALSE(m_loader->IsBusy());
  auto blocker = HoldLoader();
  EXPECT_EQ(m_loader->GetPendingCount(), 0u);
  EXPECT_TRUE(m_loader->IsBusy()) << "a load running, none waiting";
  m_gate.Open();
  ASSERT_TRUE(WaitFor([&] { return m_loader->GetFinishedCount() == 1; }));
  EXPECT_TRUE(m_loader->IsBusy()) << "loaded, not yet released";
  m_manager->PumpLoader();
  EXPECT_FALSE(m_loader->IsBusy());
}

TEST_F(LoaderTest, FinishedLoadsDieOnTheThreadThatPumps) {
  constexpr uint32_t kAlive = 0xFFFFFFFF;
  std::atomic<uint32_t> destroyedOn{kAlive};
  {
    auto job = Job("a");
    job->destroyedOnThread = &destroyedOn;
    job->RequestLoad(false);
  }
  // The loader's lists are the only owners now.
  ASSERT_TRUE(WaitFor([&] { return m_loader->GetFinishedCount() == 1; }));
  EXPECT_EQ(destroyedOn.load(), kAlive);
  m_manager->PumpLoader();
  EXPECT_EQ(destroyedOn.load(), GetCurrentThreadIndex());

  auto handed = Job("handed");
  m_manager->QueueFinished(handed);
  m_manager->QueueFinished(nullptr);
  EXPECT_EQ(m_loader->GetFinishedCount(), 1u);
  EXPECT_EQ(handed.use_count(), 2);
  m_manager->PumpLoader();
  EXPECT_EQ(handed.use_count(), 1);
}

TEST_F(LoaderTest, EnsureLoadedGivesUpTheRendererMutexWhileItWaits) {
  TMutex renderer;
  m_manager->SetRendererMutex(&renderer);
  auto job = Job("texture");
  // Loads that touch the device take the renderer's mutex.
  job->duringLoad = [&] { TScopedLock lock(renderer); };
  renderer.Lock();
  renderer.Lock();
  job->EnsureLoaded();
  EXPECT_EQ(job->GetLoadState(), kAssetLoaded);
  EXPECT_EQ(renderer.GetCallerLockCount(), 2);
  renderer.Unlock();
  renderer.Unlock();
  m_manager->SetRendererMutex(nullptr);
}

TEST_F(LoaderTest, EnsureLoadedOnAFinishedAssetQueuesItOnceAndKeepsItsState) {
  for (int32_t state : {kAssetLoaded, kAssetFailed}) {
    auto job = Job("done");
    job->SetLoadState(state);
    job->EnsureLoaded();
    EXPECT_EQ(job->GetLoadState(), state);
    ASSERT_TRUE(WaitLoaded({job}));
    EXPECT_EQ(job->GetLoadState(), state);
    EXPECT_EQ(job->loads.load(), 0);
  }
}

TEST_F(LoaderTest, EnsureLoadedOnTheLoaderThreadReturnsAtOnce) {
  auto inner = Job("inner");
  auto outer = Job("outer");
  std::atomic<int32_t> innerState{-1};
  outer->duringLoad = [&] {
    inner->EnsureLoaded();
    innerState = inner->GetLoadState();
  };
  outer->EnsureLoaded();
  EXPECT_EQ(outer->GetLoadState(), kAssetLoaded);
  EXPECT_EQ(innerState.load(), kAssetNotLoaded);
  EXPECT_EQ(inner->loads.load(), 0);
}

TEST_F(LoaderTest, EnsureLoadedWhileThisThreadHoldsTheLoaderPausedReturns) {
  TMutex renderer;
  m_manager->SetRendererMutex(&renderer);
  renderer.Lock();
  m_loader->Pause();
  auto job = Job("a");
  job->EnsureLoaded();
  EXPECT_EQ(job->GetLoadState(), kAssetNotLoaded);
  EXPECT_EQ(renderer.GetCallerLockCount(), 1);
  // Still queued, as urgent, for after the resume.
  EXPECT_EQ(m_loader->GetPendingCount(), 1u);
  m_loader->Resume();
  ASSERT_TRUE(WaitLoaded({job}));
  EXPECT_EQ(job->GetLoadState(), kAssetLoaded);
  renderer.Unlock();
  m_manager->SetRendererMutex(nullptr);
}

TEST_F(LoaderTest, EnsureLoadedStopsWaitingWithoutADevice) {
  auto blocker = HoldLoader();
  m_manager->SetNullDeviceQuery([] { return true; });
  auto job = Job("a");
  job->EnsureLoaded();
  EXPECT_EQ(job->GetLoadState(), kAssetNotLoaded);
  m_manager->SetNullDeviceQuery(nullptr);
  m_gate.Open();
  ASSERT_TRUE(WaitLoaded({blocker, job}));
  EXPECT_EQ(m_order.Names(), (std::vector<std::string>{"blocker", "a"}));
}

TEST_F(LoaderTest, EnsureLoadedOfAnUnownedAssetReturns) {
  TFakeAsset unowned("unowned");
  EXPECT_FALSE(unowned.SharedFromThis());
  unowned.EnsureLoaded();
  EXPECT_EQ(unowned.GetLoadState(), kAssetNotLoaded);
  EXPECT_EQ(m_loader->GetPendingCount(), 0u);
}

TEST_F(LoaderTest, ShutdownWithAFullQueueJoinsCleanly) {
  auto blocker = HoldLoader();
  std::vector<std::shared_ptr<TFakeAsset>> queued;
  for (int i = 0; i < 1000; ++i) {
    queued.push_back(Job("job" + std::to_string(i)));
    m_loader->Enqueue(queued.back(), i % 7 == 0);
  }
  // The gate opens only once the stop is on its way, so the queue is full
  // when the thread is asked to end.
  TLoader* loader = m_loader;
  std::thread opener([&] {
    WaitFor([&] { return loader->IsStopRequested(); });
    m_gate.Open();
  });
  m_manager.reset();
  opener.join();
  EXPECT_EQ(TLoader::Get(), nullptr);
  EXPECT_EQ(GetAssetManager(), nullptr);
  EXPECT_EQ(blocker.use_count(), 1);
  int loaded = 0;
  for (const auto& job : queued) {
    EXPECT_EQ(job.use_count(), 1);
    loaded += job->loads.load();
  }
  EXPECT_EQ(loaded, 0);
}

TEST_F(LoaderTest, ShutdownWhileThisThreadHoldsTheLoaderPaused) {
  std::vector<std::shared_ptr<TFakeAsset>> queued;
  m_loader->Pause();
  for (int i = 0; i < 10; ++i) {
    queued.push_back(Job("job" + std::to_string(i)));
    m_loader->Enqueue(queued.back(), false);
  }
  m_manager.reset();
  EXPECT_EQ(TLoader::Get(), nullptr);
  for (const auto& job : queued) {
    EXPECT_EQ(job.use_count(), 1);
  }
}

TEST_F(LoaderTest, TheCacheIsSafeFromTheLoaderAndOtherThreads) {
  // Loads that look up and register other assets, as animations do for
  // their textures, while two more threads use the cache.
  std::vector<std::shared_ptr<TFakeAsset>> jobs;
  for (int i = 0; i < 200; ++i) {
    auto job = Job("job" + std::to_string(i));
    const TString name = TString::Format("inner%d", i % 10);
    job->duringLoad = [this, name] {
      if (!m_manager->FindAsset(name)) {
        m_manager->RegisterAsset(name, std::make_shared<TFakeAsset>("inner"), true);
      }
    };
    m_manager->RegisterAsset(TString::Format("job%d.png", i), job, true);
    jobs.push_back(job);
  }
  std::atomic<bool> done{false};
  auto user = [&](int seed) {
    while (!done.load()) {
      for (int i = 0; i < 200; ++i) {
        m_manager->FindAsset(TString::Format("job%d", (i + seed) % 200));
      }
      m_manager->RemoveAsset(TString::Format("inner%d", seed));
      m_manager->OnDeviceReset();
    }
  };
  std::thread first(user, 1);
  std::thread second(user, 2);
  for (const auto& job : jobs) {
    job->RequestLoad(false);
  }
  ASSERT_TRUE(WaitLoaded(jobs));
  done = true;
  first.join();
  second.join();
  m_manager->PumpLoader();
  for (const auto& job : jobs) {
    EXPECT_EQ(job->GetLoadState(), kAssetLoaded);
  }
}

}  // namespace
}  // namespace RE50
